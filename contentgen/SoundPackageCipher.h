// Encipherment of sound packages, as stored on the stream server and in the
// client's cache:
//   1. the plain bytes are zero-padded to a multiple of 8 (Ogg readers skip
//      the padding after the last page);
//   2. when longer than 12288 bytes, the last 12288 bytes are moved to the
//      front;
//   3. the result is cut into 4096-byte chunks (the last may be shorter) and
//      each chunk is enciphered with Blowfish-CBC, all-zero IV per chunk.
// The download side reverses it (DecipherSoundPackage is its reference).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace contentgen {

// Built-in default of the sound key setting (16 ASCII letters); the
// download code deciphers with the same default.
inline constexpr std::string_view kDefaultSoundKey = "RiffBoxSoundPack";

constexpr size_t kCipherChunk = 4096;
constexpr size_t kRotatedTail = 12288;

std::optional<std::string> EncipherSoundPackage(std::string_view plain,
                                                std::string_view key = kDefaultSoundKey);
// nullopt when a chunk length is not a multiple of 8 or the key is unusable.
// The result keeps the padding of step 1.
std::optional<std::string> DecipherSoundPackage(std::string_view package,
                                                std::string_view key = kDefaultSoundKey);

}  // namespace contentgen
