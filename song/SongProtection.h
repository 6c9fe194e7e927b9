// Protected song data: the form of a song text on disk.
//
// Blob layout (the whole content of a .rbw file):
//   offset 0, P bytes   the song text as UTF-16LE code units, no byte order
//                       mark, no terminator
//   offset P, 20 bytes  SHA-1 digest of those P plaintext bytes
// Both regions are enciphered with one continuous RC4 key stream:
// blob = RC4(plaintext || SHA-1(plaintext)). The RC4 key is the 16-byte MD5
// digest of the pass phrase's bytes. There is no salt: the same text always
// gives the same blob, and every install must share the pass phrase so that
// files open everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace song {

inline constexpr size_t kSongDigestSize = 20;
// Built-in default of the pass phrase setting (16 ASCII characters).
inline constexpr std::string_view kDefaultSongPassPhrase = "RiffBoxSongText!";

// buffer holds totalLength bytes: the plaintext followed by 20 spare bytes.
// On success it holds the blob. False when totalLength < 20.
bool EncryptSongData(size_t totalLength, uint8_t* buffer,
                     std::string_view passPhrase = kDefaultSongPassPhrase);

// buffer holds a blob of totalLength bytes. Returns true when the digest
// matches; the first totalLength - 20 bytes then hold the plaintext. The
// digest area is zeroed either way (a UTF-16 reader finds a terminator right
// after the text). False when totalLength < 20.
bool DecryptSongData(uint8_t* buffer, size_t totalLength,
                     std::string_view passPhrase = kDefaultSongPassPhrase);

// The song text (UTF-8) as a protected blob, and back. UnprotectSongText
// gives nullopt for a blob that is damaged or was made with another pass
// phrase.
std::string ProtectSongText(std::string_view text, std::string_view passPhrase = kDefaultSongPassPhrase);
std::optional<std::string> UnprotectSongText(std::string_view blob,
                                             std::string_view passPhrase = kDefaultSongPassPhrase);

}  // namespace song
