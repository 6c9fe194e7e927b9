/*
 * Builds and reads the remembered-account file, and keeps any password in the secret store rather
 * than in the file. SaveAccount writes the file through a temporary file and a rename.
 * LoadSavedAccount deciphers the file and asks the secret store for the password when the file
 * holds none.
 */
#include "services/SavedAccount.h"

#include <filesystem>
#include <fstream>

#include "platform/Crypto.h"
#include "platform/Text.h"

namespace services {
namespace {

constexpr char16_t kMark = u'\x07';
constexpr platform::BlowfishIv kZeroIv{};

// The new file is renamed over the old one, so a failed write leaves the old file in place. If the
// rename fails, the temporary file is removed.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

std::string EncodeSavedAccount(std::string_view userId, std::string_view password, std::string_view key) {
  std::u16string text = platform::Utf8ToUtf16(userId);
  text += kMark;
  text += platform::Utf8ToUtf16(password);
  text += kMark;
  while (text.size() % 8 != 0) text += kMark;
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first, which is UTF-16LE.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return platform::BlowfishCbcEncrypt(key, kZeroIv, bytes).value_or(std::string());
}

SavedAccount DecodeSavedAccount(std::string_view bytes, std::string_view key) {
  SavedAccount account;
  // Set before any check, because it only means the file was opened; undecodable bytes still come
  // back as found, with empty texts.
  account.found = true;
  if (bytes.size() % 8 != 0) return account;
  const auto plain = platform::BlowfishCbcDecrypt(key, kZeroIv, bytes);
  if (!plain) return account;
  const std::string text = platform::Utf16LeBytesToUtf8(*plain);
  const size_t first = text.find('\x07');
  account.userId = text.substr(0, first);
  if (first != std::string::npos) {
    const size_t second = text.find('\x07', first + 1);
    account.password = platform::Trim(text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                         : second - first - 1));
  }
  return account;
}

bool SavedAccountStore::SaveAccount(const std::string& userId, const std::string& password) {
  // A blank password or an empty id stores no secret. A failed Store clears the store, so no older
  // password stays behind.
  const bool rememberPassword = !platform::TrimView(password).empty() && !userId.empty();
  if (secrets_) {
    if (rememberPassword) {
      if (!secrets_->Store(userId, password)) secrets_->Clear();
    } else {
      secrets_->Clear();
    }
  }
  std::error_code error;
  if (userId.empty()) {
    std::filesystem::remove(path_, error);
    return !error;
  }
  // The file always gets " " as its password; only the secret store holds a real one.
  const std::string bytes = EncodeSavedAccount(userId, " ", key_);
  return !bytes.empty() && WriteWhole(path_, bytes);
}

SavedAccount SavedAccountStore::LoadSavedAccount() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SavedAccount account = DecodeSavedAccount(bytes, key_);
  // Used only when the file's password is empty, which it is for every file that SaveAccount
  // writes.
  if (account.password.empty() && !account.userId.empty() && secrets_) {
    account.password = secrets_->Lookup(account.userId).value_or(std::string());
  }
  return account;
}

}  // namespace services
