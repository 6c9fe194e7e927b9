// Passwords are stored only as Argon2id hashes (libsodium's encoded form,
// which carries its own salt and cost). What is hashed is what the program
// proves on every login: the MD5 hex of the password's CP949 bytes; the web
// pages derive the same value from the typed password.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

struct PasswordHashCost {
  unsigned long long operations;
  size_t memoryBytes;
  // libsodium's interactive profile: the default for a real service.
  static PasswordHashCost Interactive();
  // The smallest cost libsodium allows: tests and load runs on small machines.
  static PasswordHashCost Minimum();
};

// The value the program sends as USER_PASSWD for a typed password.
std::string ClientPasswordDigest(std::string_view typedPassword);

// The encoded Argon2id hash, or "" when hashing failed (out of memory).
std::string HashPassword(std::string_view clientDigest, const PasswordHashCost& cost);
bool VerifyPassword(std::string_view encodedHash, std::string_view clientDigest);

// Constant-time comparison of two texts.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace server
