/*
 * Runs a slot save job behind a modal progress dialog. The job's callback posts each message to
 * the dialog's own loop target, whose handler feeds SlotSaveProgress, which then drives this
 * class's view methods; Close ends the modal loop that Run waits in.
 */
#include "control/CSaveUploadDlg.h"

#include <utility>

CSaveUploadDlg::CSaveUploadDlg(const control::DialogHost& host, std::string title, std::string label)
    : host_(host),
      label_(std::move(label)),
      dialog_(host, CProgressDlg::Kind::kSaveUpload, std::move(title)),
      progress_(*this, label_) {
  // Every job message lands here on the UI thread; the handler's own result is not used.
  target_ = host_.loop.AddTarget([this](uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
    (void)progress_.OnJobMessage(message, wParam, lParam);
    return 0;
  });
}

CSaveUploadDlg::~CSaveUploadDlg() {
  // Ends a job still running before its messages lose their target.
  progress_.Cancel();
  host_.loop.RemoveTarget(target_);
}

bool CSaveUploadDlg::Run(const engine::EngineHost::SlotSaveJobMaker& makeJob) {
  platform::EventLoop& loop = host_.loop;
  const platform::EventLoop::TargetId target = target_;
  std::unique_ptr<services::SlotSaveJob> job =
      makeJob([&loop, target](uint32_t message, uintptr_t wParam, intptr_t lParam) { loop.Post(target, message, wParam, lParam); });
  // A null job means there is nothing to save, so no dialog is shown.
  if (!job) return false;
  dialog_.Open([this] { progress_.Cancel(); });
  progress_.Run(std::move(job));
  // If the job already ended inside progress_.Run, Close has set ended_ and the modal loop is
  // skipped.
  if (!ended_) (void)host_.loop.RunModal();
  dialog_.Close();
  return saved_;
}

void CSaveUploadDlg::SetProgressText(const std::string&) {
  // The dialog formats "<label> <percent>%" itself from the percentage.
}

void CSaveUploadDlg::SetProgressPercent(int percent) { dialog_.SetProgress(label_, percent); }

void CSaveUploadDlg::ShowEndMessage(const settings::MessageKey& key) { (void)dialog_.End(key); }

void CSaveUploadDlg::Close(bool saved) {
  saved_ = saved;
  if (ended_) return;
  // ended_ keeps a second Close from ending the modal loop twice, while saved_ still takes the
  // latest result.
  ended_ = true;
  (void)host_.loop.EndModal(saved ? 1 : 2);
}
