/*
 * Seals and opens song data by appending a SHA-1 digest of the plaintext and then enciphering
 * plaintext and digest together with RC4, keyed by the MD5 digest of the pass phrase.
 * EncryptSongData and DecryptSongData work in place on a caller's buffer. ProtectSongText and
 * UnprotectSongText wrap them, converting between UTF-8 and UTF-16LE and adding or dropping the 20
 * digest bytes.
 */
#include "song/SongProtection.h"

#include <algorithm>
#include <cstring>

#include "platform/Crypto.h"
#include "platform/Text.h"

namespace song {
namespace {

// Each call builds a fresh cipher, so the key stream restarts and deciphering regenerates exactly
// the stream that enciphered.
platform::Rc4 SongCipher(std::string_view passPhrase) {
  const platform::Md5Digest key = platform::Md5(passPhrase);
  return platform::Rc4(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

}  // namespace

bool EncryptSongData(size_t totalLength, uint8_t* buffer, std::string_view passPhrase) {
  if (buffer == nullptr || totalLength < kSongDigestSize) return false;
  // For a 10-byte text, totalLength is 30 and the digest fills bytes 10 to 29.
  const size_t textLength = totalLength - kSongDigestSize;
  const platform::Sha1Digest digest =
      platform::Sha1(std::string_view(reinterpret_cast<const char*>(buffer), textLength));
  std::memcpy(buffer + textLength, digest.data(), digest.size());
  // One key stream over text and digest: enciphering it whole equals the
  // stored format's 1000-byte blocks followed by the digest.
  platform::Rc4 cipher = SongCipher(passPhrase);
  cipher.Process(buffer, totalLength);
  return true;
}

bool DecryptSongData(uint8_t* buffer, size_t totalLength, std::string_view passPhrase) {
  if (buffer == nullptr || totalLength < kSongDigestSize) return false;
  const size_t textLength = totalLength - kSongDigestSize;
  platform::Rc4 cipher = SongCipher(passPhrase);
  // RC4 is its own inverse, so the same call that enciphered now deciphers.
  cipher.Process(buffer, totalLength);
  const platform::Sha1Digest digest =
      platform::Sha1(std::string_view(reinterpret_cast<const char*>(buffer), textLength));
  const bool intact = std::equal(digest.begin(), digest.end(), buffer + textLength);
  std::memset(buffer + textLength, 0, kSongDigestSize);
  return intact;
}

std::string ProtectSongText(std::string_view text, std::string_view passPhrase) {
  std::string blob = platform::Utf8ToUtf16LeBytes(text);
  blob.append(kSongDigestSize, '\0');
  // The result can be ignored here because the blob always holds at least the 20 appended bytes.
  EncryptSongData(blob.size(), reinterpret_cast<uint8_t*>(blob.data()), passPhrase);
  return blob;
}

std::optional<std::string> UnprotectSongText(std::string_view blob, std::string_view passPhrase) {
  std::string buffer(blob);
  if (!DecryptSongData(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), passPhrase))
    return std::nullopt;
  buffer.resize(buffer.size() - kSongDigestSize);
  return platform::Utf16LeBytesToUtf8(buffer);
}

}  // namespace song
