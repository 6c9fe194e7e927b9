// Session ids: 128 random bits from the operating system's generator
// (libsodium), as 32 lower-case hex digits, safe to put unescaped into the
// client's query texts.
#pragma once

#include <string>

namespace server {

std::string NewSessionId();

}  // namespace server
