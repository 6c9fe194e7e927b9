/*
 * Expands the same entry list used for the msg constants into one static array, so the span covers
 * every entry in list order.
 */
#include "settings/MessageKeys.h"

namespace settings {

std::span<const MessageKey> AllMessageKeys() {
  static constexpr MessageKey kAll[] = {
#define RIFFBOX_MESSAGE_KEY(name, section, key, text) msg::name,
#include "settings/MessageKeyList.inc"
#undef RIFFBOX_MESSAGE_KEY
  };
  return kAll;
}

}  // namespace settings
