#include "server/SessionIds.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace server {

std::string NewSessionId() {
  // sodium_init is idempotent and thread-safe; it fails only when the
  // system's random source is unusable, where no id may be handed out.
  if (sodium_init() < 0) std::abort();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data());
}

}  // namespace server
