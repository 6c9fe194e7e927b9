/*
 * Turns a core push into one UI call on the main view, adding the arguments in order, each as a
 * number if it holds an int and otherwise as a string.
 */
#include "control/MainViewPusher.h"

#include <string>
#include <variant>

#include "bridge/CFlashCall.h"

namespace control {

void MainViewPusher::Push(std::string_view function, std::vector<engine::FlashArg> arguments) {
  CFlashCall call(&view_, std::string(function));
  for (const engine::FlashArg& argument : arguments) {
    if (const int* number = std::get_if<int>(&argument)) {
      call.AddNumber(*number);
    } else {
      call.AddString(std::get<std::string>(argument));
    }
  }
  call.Invoke();
}

}  // namespace control
