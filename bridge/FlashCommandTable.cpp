#include "bridge/FlashCommandTable.h"

namespace bridge {

void FlashCommandTable::Add(std::string name, Handler handler) {
  // A name added again takes the new handler in its first place (a derived
  // object or a test standing in for a command).
  for (Command& command : commands_) {
    if (command.name == name) {
      command.handler = std::move(handler);
      return;
    }
  }
  commands_.push_back({std::move(name), std::move(handler)});
}

bool FlashCommandTable::Run(const CFlashRequest& request) const {
  for (const Command& command : commands_) {
    if (command.name == request.name) {
      command.handler(request);
      return true;
    }
  }
  return false;
}

bool FlashCommandTable::Contains(std::string_view name) const {
  for (const Command& command : commands_)
    if (command.name == name) return true;
  return false;
}

}  // namespace bridge
