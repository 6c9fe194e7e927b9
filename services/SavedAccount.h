// The locally remembered account.
//
// File "qtmrs.dll" in the program folder (a data file despite its name):
//   plain text  userId 0x07 password 0x07, padded with further 0x07 until
//               its length is a multiple of 8 UTF-16 code units
//   on disk     that text as UTF-16LE, Blowfish-CBC with an all-zero IV and
//               the account key (a setting), so a multiple of 16 bytes
// Older copies kept the password in the file. Here the password field holds
// a single space, as it always did for "remember the id only", and a
// remembered password goes to the desktop's secret store; without one only
// the id is remembered.
#pragma once

#include <string>
#include <string_view>

#include "services/SecretStore.h"

namespace services {

inline constexpr char kSavedAccountFileName[] = "qtmrs.dll";
// Built-in default of the account key setting (16 ASCII characters).
inline constexpr std::string_view kDefaultAccountKey = "RiffBoxAccountK!";

struct SavedAccount {
  bool found = false;  // the file could be opened
  std::string userId;
  std::string password;  // trimmed; empty when none is remembered
};

// The file's bytes for the two texts; empty when the key is unusable.
std::string EncodeSavedAccount(std::string_view userId, std::string_view password, std::string_view key);
// The two texts of the file's bytes: empty texts for a length that is not a
// multiple of 8 or an unusable key.
SavedAccount DecodeSavedAccount(std::string_view bytes, std::string_view key);

class SavedAccountStore {
 public:
  // secrets: may be null (no secret store: only the id is remembered).
  SavedAccountStore(std::string path, std::string key, SecretStore* secrets)
      : path_(std::move(path)), key_(std::move(key)), secrets_(secrets) {}

  // Remembers the account: an empty user id forgets it (file deleted); a
  // password that is empty or blank remembers the id only. False when the
  // file could not be written.
  bool SaveAccount(const std::string& userId, const std::string& password);
  SavedAccount LoadSavedAccount() const;

 private:
  std::string path_;
  std::string key_;
  SecretStore* secrets_;
};

}  // namespace services
