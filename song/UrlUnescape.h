// Percent-decoding of song texts that travel URL-escaped.
#pragma once

#include <string>
#include <string_view>

namespace song {

// Every "%XX" (two hexadecimal digits) becomes that byte; anything else,
// '+' included, stays as it is.
std::string UrlUnescape(std::string_view text);

}  // namespace song
