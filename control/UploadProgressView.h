// The upload gate's dialog as the control shows it: the progress dialog with
// the step "3/3", the work's title and text, a 0..100 bar and Cancel, the
// gate's message boxes as the control's message dialog, and the UI thread's
// loop for the gate's worker. The gate library is unloaded after the upload,
// so nothing of its code (the cancel callback) is kept past HideUploadDialog.
// UI thread only, except PostToUi.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "control/CProgressDlg.h"
#include "control/DialogHost.h"
#include "gate/UploadCustomBase.h"

namespace control {

class UploadProgressView final : public gate::UploadWindow {
 public:
  explicit UploadProgressView(const DialogHost& host);
  ~UploadProgressView();
  UploadProgressView(const UploadProgressView&) = delete;
  UploadProgressView& operator=(const UploadProgressView&) = delete;

  void ShowUploadDialog(const std::string& step, const std::string& title, const std::string& body,
                        std::function<void()> onCancel) override;
  void SetUploadProgress(int percent) override;
  void HideUploadDialog() override;
  void MessageBox(const std::string& text) override;
  void PostToUi(std::function<void()> task) override;
  void RunModal(const std::function<bool()>& ended) override;

  bool IsOpen() const { return dialog_ && dialog_->IsOpen(); }

 private:
  DialogHost host_;
  std::unique_ptr<CProgressDlg> dialog_;
  std::string label_;
  // Posted tasks check it: the view may be gone when they run.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace control
