// The logic of the save dialog (CSaveUploadDlg): runs the save job, shows
// its upload progress as "<label> <percent>%" and ends with one catalogue
// message. The control's dialog is only the view; it hands every message it
// receives from the job to OnJobMessage and the Cancel button to Cancel.
//
//   2135 (0, total)    a piece is about to go: total bytes of this upload
//   2135 (sent, 0)     bytes of this upload sent so far
//   2025               "10010" cancelled         -> dialog ends with Cancel
//   2026               "10011" saved             -> dialog ends with OK
//   2027 (error)       "10012" failed            -> dialog ends with Cancel
//   2027 (quota)       "10013" no room           -> dialog ends with Cancel
#pragma once

#include <memory>
#include <string>

#include "services/SlotSaveJob.h"
#include "settings/MessageKeys.h"

namespace services {

class SlotSaveView {
 public:
  virtual ~SlotSaveView() = default;
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void SetProgressPercent(int percent) = 0;
  virtual void ShowEndMessage(const settings::MessageKey& key) = 0;
  // Ends the dialog: true for OK, false for Cancel.
  virtual void Close(bool saved) = 0;
};

class SlotSaveProgress {
 public:
  // label: the text in front of the percentage.
  SlotSaveProgress(SlotSaveView& view, std::string label) : view_(view), label_(std::move(label)) {}

  // Starts `job` (owned from here on; it posts to the dialog's thread).
  void Run(std::unique_ptr<SlotSaveJob> job);
  void Cancel();
  // True when the message was one of the job's.
  bool OnJobMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

  bool Finished() const { return finished_; }
  int Percent() const { return percent_; }

 private:
  void Finish(const settings::MessageKey& key, bool saved);

  SlotSaveView& view_;
  std::string label_;
  std::unique_ptr<SlotSaveJob> job_;
  uint64_t total_ = 0;
  int percent_ = 0;
  bool finished_ = false;
};

}  // namespace services
