// Value forms the movies expect from replies and pushes.
#pragma once

#include <cstdint>
#include <string>

namespace bridge {

// A stored colour (COLORREF, 0x00BBGGRR) as the movies read it: "0x" and the
// red, green and blue bytes as two hex digits each, red first.
std::string FormatColour(uint32_t colourRef);

// A flag sent as text: "TRUE" or "FALSE".
const char* FlagText(bool flag);

}  // namespace bridge
