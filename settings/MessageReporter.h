// Shows catalogue messages: numbered errors, server notices, questions and
// the composed error of a failed service request. Texts come from the
// MessageCatalog; showing goes through the attached MessagePresenter (the
// control's message dialog), sent from the UI thread and posted from workers.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "settings/MessageCatalog.h"
#include "settings/MessagePresenter.h"

namespace settings {

// The state value that means "no state line" in a service error.
inline constexpr int kNoServiceState = 5000;

class MessageReporter {
 public:
  explicit MessageReporter(const MessageCatalog& catalog);

  // The control attaches its dialog once it exists; nullptr detaches. Until
  // then messages are dropped (start-up failures before the UI).
  void SetPresenter(MessagePresenter* presenter);

  // ERRORMSG text of `key` (else defaultText), shown as an error.
  void ShowErrorMessage(std::string_view key, std::string_view defaultText, Delivery delivery) const;
  // The entry's own section and default, shown as an error.
  void ShowErrorMessage(const MessageKey& key, Delivery delivery) const;

  // The NOTICEMSG/"Notice" text with the server's text in its "%s", shown as
  // a notice and waited for. Nothing is shown when the catalogue has no text.
  void ShowNotice(std::string_view text) const;

  // A MSG text (else defaultText) in the modal message dialog of `type`;
  // returns the button pressed.
  int ShowMessageDialog(std::string_view key, std::string_view defaultText,
                        std::optional<std::string_view> formatArgument, MessageType type) const;
  int ShowMessageDialog(const MessageKey& key, MessageType type,
                        std::optional<std::string_view> formatArgument = std::nullopt) const;

  // A failed request: the ERRORMSG text of `code`, the detail text, the state
  // (left out when kNoServiceState) and the error code, one per line.
  void ShowServiceError(std::string_view extraText, int code, int state, Delivery delivery) const;
  std::string ComposeServiceError(std::string_view extraText, int code, int state) const;

  // A text that is not from the catalogue (a diagnostic such as an
  // undecodable UI request), shown as it stands; returns the button pressed.
  int ShowPlainMessage(std::string text, MessageType type, Delivery delivery) const;

 private:
  int Present(MessageType type, std::string text, Delivery delivery) const;

  const MessageCatalog& catalog_;
  std::atomic<MessagePresenter*> presenter_{nullptr};
};

}  // namespace settings
