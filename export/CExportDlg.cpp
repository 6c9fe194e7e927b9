/*
 * Runs the export progress dialog as a modal loop on the platform event loop while the export
 * thread reports progress. SetText and SetProgress, called from that thread, store the step and
 * percent under a mutex and post at most one state message at a time. ShowState, on the loop's
 * thread, reads them and updates the view. The thread's done, cancelled and failed messages end
 * the modal loop, and DoModal maps that result to the view's closing message.
 */
#include "export/CExportDlg.h"

#include <algorithm>
#include <chrono>

#include "export/ExportMessages.h"

namespace exporting {
namespace {

// The export thread's state changed; the dialog reads it under its lock (a
// message with no payload: one dropped with the window frees nothing).
constexpr uint32_t kStateChangedMessage = platform::kUserMessage + 1010;
constexpr intptr_t kResultDone = 1;
constexpr intptr_t kResultCancelled = 2;
constexpr intptr_t kResultFailed = 3;

}  // namespace

CExportDlg::CExportDlg(platform::EventLoop& loop, ExportDialogView& view)
    : CExportUISkeleton(loop, loop.AddTarget([this](uint32_t message, uintptr_t, intptr_t) {
                          return OnWindowMessage(message);
                        })),
      view_(view) {}

CExportDlg::~CExportDlg() {
  // The thread calls this object's SetText and SetProgress: stop it while
  // they still exist.
  CancelExport();
  (void)EndEvent().Wait(std::chrono::minutes(10));
  Loop().RemoveTarget(Window());
}

ExportEnd CExportDlg::DoModal() {
  view_.Open([this] { CancelExport(); });
  // When the export cannot start, the modal loop never runs and the view closes as failed.
  if (!StartExport()) {
    view_.End(settings::msg::kExportFailed);
    return ExportEnd::Failed;
  }
  const intptr_t result = Loop().RunModal(Window());
  switch (result) {
    case kResultDone:
      view_.End(settings::msg::kExportDone);
      return ExportEnd::Done;
    case kResultCancelled:
      view_.End(CancelledMessage());
      return ExportEnd::Cancelled;
    default:
      view_.End(settings::msg::kExportFailed);
      return ExportEnd::Failed;
  }
}

const settings::MessageKey& CExportDlg::CancelledMessage() const { return settings::msg::kExportCancelled; }

const settings::MessageKey& CExportNewEngDlg::CancelledMessage() const {
  return settings::msg::kExportCancelledEnglishEdition;
}

void CExportDlg::SetText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    step_ = text;
    // A new step starts again at 0 percent.
    percent_ = 0;
    if (updatePosted_) return;
    updatePosted_ = true;
  }
  Loop().Post(Window(), kStateChangedMessage);
}

void CExportDlg::SetProgress(long long position, long long range) {
  if (range <= 0) return;
  // Example: position 503 of 1000 gives 50, and a second report of 50 posts nothing.
  const int percent = static_cast<int>(std::clamp(position * 100 / range, 0LL, 100LL));
  {
    // One UI update per percent at most: the render reports every 10 ms of song.
    std::lock_guard lock(mutex_);
    if (percent == percent_) return;
    percent_ = percent;
    if (updatePosted_) return;
    updatePosted_ = true;
  }
  Loop().Post(Window(), kStateChangedMessage);
}

void CExportDlg::ShowState() {
  std::string step;
  int percent;
  {
    std::lock_guard lock(mutex_);
    // The flag is cleared before the read, so a change made after it posts a fresh message.
    updatePosted_ = false;
    step = step_;
    percent = percent_;
  }
  if (step != shownStep_) view_.SetStep(step);
  shownStep_ = step;
  view_.SetProgress(step, percent);
}

intptr_t CExportDlg::OnWindowMessage(uint32_t message) {
  switch (message) {
    case kStateChangedMessage: ShowState(); break;
    case WM_EXPORT_DONE: Loop().EndModal(Window(), kResultDone); break;
    case WM_EXPORT_CANCELLED: Loop().EndModal(Window(), kResultCancelled); break;
    case WM_EXPORT_FAILED: Loop().EndModal(Window(), kResultFailed); break;
    default: break;
  }
  return 0;
}

}  // namespace exporting
