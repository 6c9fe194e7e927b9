// How the command objects show a message to the user. The control implements
// it (message dialogs on the UI thread); one instance per process.
#pragma once

#include <string>

namespace bridge {

class UserMessages {
 public:
  virtual ~UserMessages() = default;

  // A plain message box with this text, no catalog involved.
  virtual void ShowPlainMessage(const std::string& text) = 0;
  // The modal error message (kind 3) with the ERRORMSG catalog text of
  // `key`, or `defaultText` when the catalog lacks it. Returns when closed.
  virtual void ShowErrorMessage(const std::string& key, const std::string& defaultText) = 0;
};

// Process-wide (not owned); nullptr while no control exists: nothing is shown.
void SetUserMessages(UserMessages* messages);
UserMessages* GetUserMessages();

}  // namespace bridge
