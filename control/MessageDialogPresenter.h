// The control's message facility: every catalogue message, error and plain
// message box is shown in the modal message dialog (CMsgDlg) on the UI
// thread. From another thread a sent message waits for the user's answer
// while the UI thread runs the dialog; a posted one is queued and returns at
// once. The daily recording notice uses the recording-notice movie.
#pragma once

#include <memory>
#include <string>

#include "bridge/UserMessages.h"
#include "control/DialogHost.h"
#include "settings/MessagePresenter.h"

namespace settings {
class MessageReporter;
}

namespace control {

class MessageDialogPresenter : public settings::MessagePresenter, public bridge::UserMessages {
 public:
  // `reporter` (optional, not owned) looks up the catalogue texts of errors.
  MessageDialogPresenter(const DialogHost& host, const settings::MessageReporter* reporter);
  ~MessageDialogPresenter() override;

  int PresentMessage(settings::MessageType type, std::string text, settings::Delivery delivery) override;

  void ShowPlainMessage(const std::string& text) override;
  void ShowErrorMessage(const std::string& key, const std::string& defaultText) override;

 private:
  int ShowModal(settings::MessageType type, const std::string& text);

  DialogHost host_;
  const settings::MessageReporter* reporter_;
  // Posted messages check it: the presenter may be gone when they run.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace control
