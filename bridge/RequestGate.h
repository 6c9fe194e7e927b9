// Which UI requests a view may run. The main view may not drive the message
// dialog's commands; a popup view may run only its short lists. Every test is
// a prefix test (the list entry compared over its own length), so
// "App_Window" admits App_WindowMinimize, App_WindowClose and App_WindowMoveOn.
#pragma once

#include <string_view>

namespace bridge {

enum class ViewKind {
  kMain,       // the main view and the login dialog's view
  kPopup,      // message dialogs
  kSongPopup,  // the new, load and save song popups (full access)
};

enum class GateVerdict {
  kRun,
  kRefusedInMainView,
  kRefusedInPopup,
};

GateVerdict CheckViewGate(std::string_view name, ViewKind kind);

// During a recording the main view may only stop, move the window and log.
bool IsAllowedWhileRecording(std::string_view name);

}  // namespace bridge
