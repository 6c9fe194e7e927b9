/*
 * Drives the save dialog on its thread. Run starts the job, and OnJobMessage turns the job's
 * posted messages into view updates. total_ holds the byte count from the latest announcement.
 * percent_ changes, and the view is redrawn, only when the rounded percentage moves. finished_
 * makes sure that only the first end message is acted on.
 */
#include "services/SlotSaveProgress.h"

#include "platform/Text.h"

namespace services {

void SlotSaveProgress::Run(std::unique_ptr<SlotSaveJob> job) {
  job_ = std::move(job);
  view_.SetProgressText(platform::Format("%s %d%%", label_.c_str(), 0));
  view_.SetProgressPercent(0);
  job_->Start();
}

void SlotSaveProgress::Cancel() {
  if (job_ && !finished_) job_->Cancel();
}

bool SlotSaveProgress::OnJobMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kUploadProgressMessage: {
      if (finished_) return true;
      // A positive lParam announces the size of the next upload. The messages after it carry the
      // bytes sent in wParam.
      if (lParam > 0) {
        total_ = static_cast<uint64_t>(lParam);
        return true;
      }
      if (total_ == 0) return true;
      // For example, 512 of 2048 bytes gives 25%. The result is capped at 100, and progress that
      // arrives before any total is announced is ignored.
      const int percent = static_cast<int>(std::min<uint64_t>(100, wParam * 100 / total_));
      if (percent != percent_) {
        percent_ = percent;
        view_.SetProgressPercent(percent);
        view_.SetProgressText(platform::Format("%s %d%%", label_.c_str(), percent));
      }
      return true;
    }
    case kSlotSaveCancelled: Finish(settings::msg::kSlotSaveCancelled, false); return true;
    case kSlotSaveDone: Finish(settings::msg::kSlotSaveDone, true); return true;
    case kSlotSaveFailed:
      Finish(static_cast<SaveFailure>(wParam) == SaveFailure::QuotaExceeded ? settings::msg::kSlotQuotaExceeded
                                                                            : settings::msg::kSlotSaveFailed,
             false);
      return true;
    default: return false;
  }
}

void SlotSaveProgress::Finish(const settings::MessageKey& key, bool saved) {
  if (finished_) return;
  finished_ = true;
  // The end message is the job's last act, so this join waits only for its thread to return.
  if (job_) job_->Join();
  view_.ShowEndMessage(key);
  view_.Close(saved);
}

}  // namespace services
