// How the command objects reach the control's windows: the message and login
// dialogs end when a result message reaches the active window. The control
// implements it; one instance per process.
#pragma once

#include <cstdint>

namespace bridge {

// Ends the active modal dialog; wParam carries the dialog result.
inline constexpr uint32_t kMessageBoxResultMessage = 11023;

// Dialog results (the codes the movies' answers map to).
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;
inline constexpr int kResultClose = 8;

class WindowMessages {
 public:
  virtual ~WindowMessages() = default;

  // Posts the message to the active window (the topmost open dialog, else
  // the control's own window). False when there is no window to post to.
  virtual bool PostToActiveWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Process-wide (not owned); nullptr while no control exists: nothing is posted.
void SetWindowMessages(WindowMessages* windows);
WindowMessages* GetWindowMessages();

}  // namespace bridge
