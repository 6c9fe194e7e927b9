/*
 * Turns catalogue keys, server text and service-error details into message text through the shared
 * MessageCatalog, then hands each text to Present, which forwards it to whatever presenter is
 * attached at that moment. The presenter pointer is the only mutable state, and it is atomic, so
 * workers may post while the UI thread swaps it. Without a presenter, every call returns
 * kResultNone and the text is dropped.
 */
#include "settings/MessageReporter.h"

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace settings {
namespace {

// The error text of a service error was read into a 200-character buffer.
constexpr size_t kMaxServiceErrorUnits = 199;

}  // namespace

MessageReporter::MessageReporter(const MessageCatalog& catalog) : catalog_(catalog) {}

void MessageReporter::SetPresenter(MessagePresenter* presenter) { presenter_.store(presenter); }

int MessageReporter::Present(MessageType type, std::string text, Delivery delivery) const {
  MessagePresenter* presenter = presenter_.load();
  // A single load means the null check and the call use the same pointer, even if SetPresenter
  // runs at the same time.
  if (!presenter) return kResultNone;
  return presenter->PresentMessage(type, std::move(text), delivery);
}

int MessageReporter::ShowPlainMessage(std::string text, MessageType type, Delivery delivery) const {
  return Present(type, std::move(text), delivery);
}

// ShowServiceError takes the composed branch: its text always holds a line break, so it is shown
// from defaultText, cut to kMaxMessageUnits and with line breaks expanded, instead of being looked
// up.
void MessageReporter::ShowErrorMessage(std::string_view key, std::string_view defaultText,
                                       Delivery delivery) const {
  // A composed text can never be a catalogue key (keys are single lines).
  std::string text = key.find('\n') == std::string_view::npos
                         ? catalog_.LookupMessage("ERRORMSG", key, defaultText)
                         : ExpandLineBreaks(platform::CutToUtf16Units(defaultText, kMaxMessageUnits));
  Present(MessageType::Error, std::move(text), delivery);
}

void MessageReporter::ShowErrorMessage(const MessageKey& key, Delivery delivery) const {
  Present(MessageType::Error, catalog_.LookupMessage(key), delivery);
}

void MessageReporter::ShowNotice(std::string_view text) const {
  std::string notice = catalog_.LookupMessage(msg::kServerNotice, text);
  Present(MessageType::Notice, std::move(notice), Delivery::Send);
}

int MessageReporter::ShowMessageDialog(std::string_view key, std::string_view defaultText,
                                       std::optional<std::string_view> formatArgument,
                                       MessageType type) const {
  return Present(type, catalog_.LookupMessage("MSG", key, defaultText, formatArgument), Delivery::Send);
}

int MessageReporter::ShowMessageDialog(const MessageKey& key, MessageType type,
                                       std::optional<std::string_view> formatArgument) const {
  return Present(type, catalog_.LookupMessage(key, formatArgument), Delivery::Send);
}

// Example: code 404, extraText "timeout" and state 3 give T, then a blank line, then the
// state-message label with "timeout", the state-code label with 3 and the error-code label with
// 404. T is ERRORMSG/404 read straight from the catalogue file, empty when absent, and cut to 199
// units.
std::string MessageReporter::ComposeServiceError(std::string_view extraText, int code, int state) const {
  const std::string codeKey = std::to_string(code);
  std::string text = platform::CutToUtf16Units(
      platform::IniFile(catalog_.CatalogPath()).GetString("ERRORMSG", codeKey, ""), kMaxServiceErrorUnits);
  text += '\n';
  if (!extraText.empty()) {
    text += '\n';
    text += catalog_.LookupMessage(msg::kLabelStateMessage);
    text += ": ";
    text += extraText;
  }
  if (state != kNoServiceState) {
    text += '\n';
    text += catalog_.LookupMessage(msg::kLabelStateCode);
    text += ": ";
    text += std::to_string(state);
  }
  text += '\n';
  text += catalog_.LookupMessage(msg::kLabelErrorCode);
  text += ": ";
  text += codeKey;
  return text;
}

void MessageReporter::ShowServiceError(std::string_view extraText, int code, int state,
                                       Delivery delivery) const {
  const std::string text = ComposeServiceError(extraText, code, state);
  ShowErrorMessage(text, text, delivery);
}

}  // namespace settings
