// The save-progress dialog of a song saved to a server slot: the control's
// progress page over the save job (services::SlotSaveProgress holds the
// logic), "<label> <percent>%" while it uploads, then the catalogue message
// of how it ended. Modal on the UI thread; the job posts to the dialog's
// own target. Cancel stops the upload (the job then ends as cancelled).
#pragma once

#include <string>

#include "control/CProgressDlg.h"
#include "control/DialogHost.h"
#include "engine/EngineHost.h"
#include "services/SlotSaveProgress.h"

class CSaveUploadDlg : private services::SlotSaveView {
 public:
  CSaveUploadDlg(const control::DialogHost& host, std::string title, std::string label);
  ~CSaveUploadDlg() override;
  CSaveUploadDlg(const CSaveUploadDlg&) = delete;
  CSaveUploadDlg& operator=(const CSaveUploadDlg&) = delete;

  // Prepares the job through `makeJob`, shows the dialog and waits until the
  // job ended and its message was answered. True when the song was saved;
  // false at once when there was nothing to save.
  bool Run(const engine::EngineHost::SlotSaveJobMaker& makeJob);

 private:
  // services::SlotSaveView
  void SetProgressText(const std::string& text) override;
  void SetProgressPercent(int percent) override;
  void ShowEndMessage(const settings::MessageKey& key) override;
  void Close(bool saved) override;

  control::DialogHost host_;
  std::string label_;
  CProgressDlg dialog_;
  platform::EventLoop::TargetId target_ = 0;
  services::SlotSaveProgress progress_;
  bool saved_ = false;
  bool ended_ = false;
};
