/*
 * Formats colours and flags in the text forms that replies and pushes carry.
 */
#include "bridge/FlashValues.h"

#include "platform/Text.h"

namespace bridge {

std::string FormatColour(uint32_t colourRef) {
  const unsigned red = colourRef & 0xFF;
  const unsigned green = (colourRef >> 8) & 0xFF;
  const unsigned blue = (colourRef >> 16) & 0xFF;
  // For 0x00332211, red is 0x11, green 0x22 and blue 0x33, giving "0x112233"; the top byte is
  // ignored.
  return platform::Format("0x%02x%02x%02x", red, green, blue);
}

const char* FlagText(bool flag) { return flag ? "TRUE" : "FALSE"; }

}  // namespace bridge
