// How the message facility (settings::MessageReporter) shows its messages:
// in the modal message dialog (CMsgDlg) on the UI thread. From another thread a sent message waits for the user's answer
// while the UI thread runs the dialog; a posted one is queued and returns at
// once. The daily recording notice uses the recording-notice movie.
#pragma once

#include <memory>
#include <string>

#include "control/DialogHost.h"
#include "settings/MessagePresenter.h"

namespace control {

class MessageDialogPresenter : public settings::MessagePresenter {
 public:
  explicit MessageDialogPresenter(const DialogHost& host);
  ~MessageDialogPresenter() override;

  int PresentMessage(settings::MessageType type, std::string text, settings::Delivery delivery) override;

 private:
  int ShowModal(settings::MessageType type, const std::string& text);

  DialogHost host_;
  // Posted messages check it: the presenter may be gone when they run.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace control
