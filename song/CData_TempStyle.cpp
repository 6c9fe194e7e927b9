/*
 * Reads the style's text fields for beats per bar and bars per part as integers, bounded to plus
 * or minus one million.
 */
#include "song/CData_TempStyle.h"

#include "platform/Text.h"

namespace {
int ToInt(const std::string& text) {
  long long value = platform::ParseLeadingInt(text);
  if (value > 1'000'000) return 1'000'000;
  if (value < -1'000'000) return -1'000'000;
  return static_cast<int>(value);
}
}  // namespace

int CData_TempStyle::BeatsPerBarValue() const { return ToInt(beatsPerBar); }
int CData_TempStyle::BarsPerPartValue() const { return ToInt(barsPerPart); }
