/*
 * Wraps libsodium's Argon2id password hashing around the MD5 digest that the client sends, and
 * adds a constant-time text comparison. Each hashing and verifying call initialises libsodium
 * first, which sodium_init allows to happen repeatedly. If initialisation fails, the process
 * aborts.
 */
#include "server/PasswordHash.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

#include "platform/Crypto.h"
#include "platform/Text.h"

namespace server {

namespace {

void InitSodium() {
  if (sodium_init() < 0) std::abort();
}

}  // namespace

PasswordHashCost PasswordHashCost::Interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::Minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

std::string ClientPasswordDigest(std::string_view typedPassword) {
  return platform::Md5Hex(platform::Utf8ToCp949(typedPassword));
}

std::string HashPassword(std::string_view clientDigest, const PasswordHashCost& cost) {
  InitSodium();
  std::vector<char> encoded(crypto_pwhash_STRBYTES);
  if (crypto_pwhash_str_alg(encoded.data(), clientDigest.data(), clientDigest.size(), cost.operations,
                            cost.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return {};
  }
  // libsodium ends the encoded hash with a NUL inside the STRBYTES buffer, so the string stops
  // there.
  return std::string(encoded.data());
}

bool VerifyPassword(std::string_view encodedHash, std::string_view clientDigest) {
  InitSodium();
  // A hash too long to fit the fixed STRBYTES buffer with its terminator is rejected before
  // copying. An empty hash fails as well.
  if (encodedHash.empty() || encodedHash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string terminated(encodedHash);
  return crypto_pwhash_str_verify(terminated.c_str(), clientDigest.data(), clientDigest.size()) == 0;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
