// What every dialog of the control is built on: the UI thread's loop, the
// browser shell that shows its frame, the active-window stack that routes
// its result, the skin that gives its movie and shape, and the core.
#pragma once

#include "bridge/EngineAccess.h"
#include "control/ActiveWindowStack.h"
#include "control/DialogSkin.h"
#include "control/ViewShell.h"
#include "platform/EventLoop.h"

namespace engine {
class CEngineMain;
}
namespace settings {
class MessageReporter;
}

namespace control {

struct DialogHost {
  platform::EventLoop& loop;
  ViewShell& shell;
  ActiveWindowStack& windows;
  DialogSkin& skin;
  bridge::EngineAccess* engine = nullptr;  // not owned; may be null
  // The message facility the dialogs' command objects report through (not
  // owned; may be null).
  const settings::MessageReporter* messages = nullptr;
  // The core the dialogs' command objects act on (not owned; may be null).
  engine::CEngineMain* core = nullptr;
};

}  // namespace control
