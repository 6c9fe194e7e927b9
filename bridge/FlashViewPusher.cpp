/*
 * Turns each core push into one CFlashCall on the current view, with its arguments added in order.
 */
#include "bridge/FlashViewPusher.h"

#include <string>

#include "bridge/CFlashCall.h"
#include "bridge/FlashTrace.h"

namespace bridge {

void FlashViewPusher::Push(std::string_view function, std::vector<engine::FlashArg> arguments) {
  // With no view the push is dropped before tracing, so it leaves no trace line.
  if (view_ == nullptr) return;
  TraceHandlerName(function);
  CFlashCall call(view_, std::string(function));
  for (const engine::FlashArg& argument : arguments) {
    if (const auto* text = std::get_if<std::string>(&argument))
      call.AddString(*text);
    else
      call.AddNumber(std::get<int>(argument));
  }
  call.Invoke();
}

}  // namespace bridge
