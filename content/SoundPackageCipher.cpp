/*
 * Applies and undoes the sound package cipher. Encipherment pads the bytes, moves the tail to the
 * front and enciphers fixed-size chunks independently. Decipherment maps each chunk back to its
 * plain offset, so chunks can be placed in any order as they arrive. DecipherSoundPackage builds
 * one cipher object and reuses it for every chunk through the overload that takes a BlowfishCbc.
 */
#include "content/SoundPackageCipher.h"

#include "platform/Crypto.h"

namespace content {

std::optional<std::string> EncipherSoundPackage(std::string_view plain, std::string_view key) {
  std::string padded(plain);
  // Rounds the length up to a multiple of 8, so 13 bytes become 16 and 16 stay 16.
  padded.resize((padded.size() + 7) / 8 * 8, '\0');
  std::string rotated = padded;
  if (padded.size() > kRotatedTail)
    rotated = padded.substr(padded.size() - kRotatedTail) + padded.substr(0, padded.size() - kRotatedTail);
  const platform::BlowfishCbc cipher(key);
  std::string out;
  out.reserve(rotated.size());
  for (size_t offset = 0; offset < rotated.size(); offset += kCipherChunk) {
    auto chunk = cipher.Encrypt(platform::BlowfishIv{}, std::string_view(rotated).substr(offset, kCipherChunk));
    if (!chunk) return std::nullopt;
    out += *chunk;
  }
  return out;
}

size_t PlainOffsetOfChunk(size_t index, size_t totalLength) {
  if (totalLength <= kRotatedTail) return index * kCipherChunk;
  // The first three chunks hold the moved tail. For a 20000-byte package, chunk 1 lands at 20000 -
  // 12288 + 4096 = 11808, and chunk 3 lands at 0.
  return index < 3 ? totalLength - kRotatedTail + index * kCipherChunk : (index - 3) * kCipherChunk;
}

bool DecipherChunkInto(std::string& plain, size_t index, std::string_view chunk, std::string_view key) {
  return DecipherChunkInto(plain, index, chunk, platform::BlowfishCbc(key));
}

bool DecipherChunkInto(std::string& plain, size_t index, std::string_view chunk, const platform::BlowfishCbc& cipher) {
  const size_t target = PlainOffsetOfChunk(index, plain.size());
  // Rejects a chunk that would run past the buffer, which also catches an index or chunk length
  // that doesn't fit the package size.
  if (target + chunk.size() > plain.size()) return false;
  auto deciphered = cipher.Decrypt(platform::BlowfishIv{}, chunk);
  if (!deciphered) return false;
  plain.replace(target, deciphered->size(), *deciphered);
  return true;
}

std::optional<std::string> DecipherSoundPackage(std::string_view package, std::string_view key) {
  const platform::BlowfishCbc cipher(key);
  // PlainOffsetOfChunk needs the total length before any chunk is placed, and the package length
  // is used for it.
  std::string plain(package.size(), '\0');
  size_t index = 0;
  for (size_t offset = 0; offset < package.size(); offset += kCipherChunk, ++index) {
    if (!DecipherChunkInto(plain, index, package.substr(offset, kCipherChunk), cipher)) return std::nullopt;
  }
  return plain;
}

}  // namespace content
