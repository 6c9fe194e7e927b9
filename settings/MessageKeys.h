// Named catalogue entries. Code that shows a catalogue text names it here
// (settings::msg::kErrorPartLimit ...) rather than spelling section and key
// itself, so that the test of the shipped catalogues sees every key in use.
#pragma once

#include <span>
#include <string_view>

namespace settings {

struct MessageKey {
  std::string_view section;
  std::string_view key;
  // Built-in Korean text for a catalogue that lacks the key.
  std::string_view defaultText;
};

namespace msg {
#define RIFFBOX_MESSAGE_KEY(name, section, key, text) inline constexpr MessageKey name{section, key, text};
#include "settings/MessageKeyList.inc"
#undef RIFFBOX_MESSAGE_KEY
}  // namespace msg

// Every entry of MessageKeyList.inc, in file order.
std::span<const MessageKey> AllMessageKeys();

}  // namespace settings
