// Encipherment of sound packages, as stored on the stream server and in the
// client's cache:
//   1. the plain bytes are zero-padded to a multiple of 8 (Ogg readers skip
//      the padding after the last page);
//   2. when longer than 12288 bytes, the last 12288 bytes are moved to the
//      front;
//   3. the result is cut into 4096-byte chunks (the last may be shorter) and
//      each chunk is enciphered with Blowfish-CBC (big-endian halves), the
//      all-zero IV restarted for every chunk.
// The key is a setting; kDefaultSoundKey is its built-in default, which the
// content builder and the downloader share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Crypto.h"

namespace content {

inline constexpr std::string_view kDefaultSoundKey = "RiffBoxSoundPack";
inline constexpr size_t kCipherChunk = 4096;
inline constexpr size_t kRotatedTail = 12288;

std::optional<std::string> EncipherSoundPackage(std::string_view plain, std::string_view key = kDefaultSoundKey);
// nullopt when a chunk length is not a multiple of 8 or the key is unusable.
// The result keeps the zero padding of step 1.
std::optional<std::string> DecipherSoundPackage(std::string_view package, std::string_view key = kDefaultSoundKey);

// Where deciphered chunk `index` of a package of `totalLength` bytes belongs
// in the plain bytes (for placing chunks while they arrive).
size_t PlainOffsetOfChunk(size_t index, size_t totalLength);
// Deciphers one chunk into `plain` (sized totalLength) at its place; false
// for a bad chunk length.
bool DecipherChunkInto(std::string& plain, size_t index, std::string_view chunk,
                       std::string_view key = kDefaultSoundKey);
bool DecipherChunkInto(std::string& plain, size_t index, std::string_view chunk, const platform::BlowfishCbc& cipher);

}  // namespace content
