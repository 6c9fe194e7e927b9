// The message facility a command shows its notices through: the view's own,
// else the core's (a view wired without one still reaches the user).
#pragma once

#include "bridge/CFlashUIBase.h"
#include "engine/CEngineMain.h"

namespace bridge {

inline const settings::MessageReporter* MessagesOf(const CFlashUIBase& family) {
  if (family.messages() != nullptr) return family.messages();
  return family.core() != nullptr ? family.core()->Messages() : nullptr;
}

}  // namespace bridge
