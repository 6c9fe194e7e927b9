/*
 * Implements the package encipherment the header describes, together with its inverse. Both sides
 * work in 4096-byte chunks, each enciphered in CBC mode starting from a zero IV. Because the
 * chunks are independent, the decipherer can write each chunk straight into its final position.
 */
#include "contentgen/SoundPackageCipher.h"

#include "platform/Crypto.h"

namespace contentgen {

std::optional<std::string> EncipherSoundPackage(std::string_view plain, std::string_view key) {
  std::string padded(plain);
  padded.resize((padded.size() + 7) / 8 * 8, '\0');
  std::string rotated;
  // For example, a 20000-byte padded file becomes bytes 7712..19999 followed by bytes 0..7711.
  if (padded.size() > kRotatedTail) {
    rotated = padded.substr(padded.size() - kRotatedTail) + padded.substr(0, padded.size() - kRotatedTail);
  } else {
    rotated = padded;
  }
  const platform::BlowfishIv zero{};
  std::string out;
  out.reserve(rotated.size());
  for (size_t offset = 0; offset < rotated.size(); offset += kCipherChunk) {
    const auto chunk = platform::BlowfishCbcEncrypt(key, zero, std::string_view(rotated).substr(offset, kCipherChunk));
    if (!chunk) return std::nullopt;
    out += *chunk;
  }
  return out;
}

std::optional<std::string> DecipherSoundPackage(std::string_view package, std::string_view key) {
  const size_t length = package.size();
  std::string out(length, '\0');
  const platform::BlowfishIv zero{};
  size_t index = 0;
  for (size_t offset = 0; offset < length; offset += kCipherChunk, ++index) {
    const auto chunk = platform::BlowfishCbcDecrypt(key, zero, package.substr(offset, kCipherChunk));
    if (!chunk) return std::nullopt;
    size_t target = offset;
    if (length > kRotatedTail) {
      // 12288 is exactly three chunks, so the first three chunks hold the moved tail and go back
      // to the end, and chunk k ≥ 3 returns to offset (k-3)*4096. With 20000 bytes, chunk 0 goes
      // to 7712 and chunk 3 goes to 0.
      target = index < 3 ? length - kRotatedTail + index * kCipherChunk : (index - 3) * kCipherChunk;
    }
    out.replace(target, chunk->size(), *chunk);
  }
  return out;
}

}  // namespace contentgen
