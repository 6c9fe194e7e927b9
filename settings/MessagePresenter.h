// How catalogue messages reach the user. The control implements this with its
// modal message dialog; until a presenter is attached nothing is shown.
#pragma once

#include <string>

namespace settings {

// Message types as the message movie reads them (App_GetMessageBoxType).
enum class MessageType : int {
  Ok = 1,
  YesNo = 2,
  Error = 3,
  Notice = 4,
  DailyNotice = 7,
};

// Dialog results (the codes App_SetMessageBoxResult posts).
enum MessageResult : int {
  kResultNone = 0,
  kResultOk = 1,
  kResultCancel = 2,
  kResultYes = 6,
  kResultNo = 7,
  kResultClose = 8,
};

enum class Delivery {
  // Wait until the user closes the message (any thread; the UI thread runs a
  // nested modal loop).
  Send,
  // Queue the message for the UI thread and return at once (worker threads).
  Post,
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // Shows `text` as a message of `type`. Send returns the dialog result;
  // Post returns kResultNone. The presenter owns the text from here on.
  virtual int PresentMessage(MessageType type, std::string text, Delivery delivery) = 0;
};

}  // namespace settings
