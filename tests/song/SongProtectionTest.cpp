/*
 * Tests for song-data protection. The raw in-place encrypt and decrypt run on a buffer that ends
 * with space reserved for the digest. The text-level protect and unprotect work on strings, and
 * the pass phrase is read from an ini setting. One test rebuilds the blob by hand as RC4, keyed by
 * the MD5 of the phrase, over the UTF-16LE text followed by its SHA-1. The others check round
 * trips, determinism, the refusal of any altered, truncated, extended or too-short input, and the
 * fallback to the default phrase.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Crypto.h"
#include "platform/Text.h"
#include "song/SongPassPhrase.h"
#include "song/SongProtection.h"

namespace {

// Builds a fixed, non-constant pattern: byte i is (37i + 11) & 0xff, so byte 0 is 11 and byte 1 is
// 48.
std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xff);
  return bytes;
}

// Views the string's storage as bytes for the pointer-based API; writes through it change the
// string itself.
uint8_t* Data(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// The sizes sit around multiples of 1000, so the buffer crosses block boundaries. Each buffer is
// the text followed by kSongDigestSize zero bytes reserved for the digest. Note that
// EncryptSongData takes the size first, while DecryptSongData takes the pointer first.
TEST(SongProtection, TextsAroundTheBlockSizeRoundTrip) {
  for (size_t size : {0u, 1u, 999u, 1000u, 1001u, 2000u, 2501u}) {
    SCOPED_TRACE(size);
    const std::string plain = Bytes(size);
    std::string buffer = plain + std::string(song::kSongDigestSize, '\0');
    ASSERT_TRUE(song::EncryptSongData(buffer.size(), Data(buffer)));
    // An empty text has no bytes that could differ.
    if (size > 0) {
      EXPECT_NE(buffer.substr(0, size), plain);
    }
    ASSERT_TRUE(song::DecryptSongData(Data(buffer), buffer.size()));
    EXPECT_EQ(buffer.substr(0, size), plain);
    // After decryption the digest area is back to zeros.
    EXPECT_EQ(buffer.substr(size), std::string(song::kSongDigestSize, '\0'));
  }
}

// Checks the layout byte by byte. The blob is UTF-16LE text plus 20 bytes of SHA-1, all
// RC4-encrypted with the 16-byte MD5 of the phrase as key. Running RC4 again with the same key
// recovers the plain bytes, because RC4 XORs a keystream.
TEST(SongProtection, BlobIsRc4OfTextAndDigestUnderTheMd5OfThePassPhrase) {
  const std::string text = "[GENERAL]\r\nfile_version=970\r\n";
  const std::string blob = song::ProtectSongText(text);
  const std::string utf16 = platform::Utf8ToUtf16LeBytes(text);
  ASSERT_EQ(blob.size(), utf16.size() + 20);

  const platform::Md5Digest key = platform::Md5(song::kDefaultSongPassPhrase);
  platform::Rc4 cipher(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  std::string plain = blob;
  cipher.Process(plain);
  EXPECT_EQ(plain.substr(0, utf16.size()), utf16);
  const platform::Sha1Digest digest = platform::Sha1(utf16);
  EXPECT_EQ(plain.substr(utf16.size()), std::string(digest.begin(), digest.end()));
  EXPECT_EQ(song::kDefaultSongPassPhrase.size(), 16u);
}

// Nothing random is mixed in, so the same text and phrase always give the same blob, while another
// phrase changes it.
TEST(SongProtection, EncryptingTwiceGivesTheSameBlob) {
  EXPECT_EQ(song::ProtectSongText("same text"), song::ProtectSongText("same text"));
  EXPECT_NE(song::ProtectSongText("same text"), song::ProtectSongText("same text", "another phrase!!"));
}

// Flipping one bit, the top bit or a whole byte at any position must be refused. So must dropping
// the last byte, adding one, or using another phrase. The title holds non-ASCII text so the UTF-16
// round trip is exercised.
TEST(SongProtection, EveryChangedByteIsRefused) {
  const std::string blob = song::ProtectSongText("[GENERAL]\r\ntitle=가사 \r\n");
  for (size_t at = 0; at < blob.size(); ++at) {
    for (uint8_t flip : {0x01, 0x80, 0xff}) {
      std::string damaged = blob;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      ASSERT_FALSE(song::UnprotectSongText(damaged)) << "byte " << at;
    }
  }
  EXPECT_FALSE(song::UnprotectSongText(blob.substr(0, blob.size() - 1)));
  EXPECT_FALSE(song::UnprotectSongText(blob + "x"));
  EXPECT_FALSE(song::UnprotectSongText(blob, "another phrase!!"));
  EXPECT_EQ(song::UnprotectSongText(blob), "[GENERAL]\r\ntitle=가사 \r\n");
}

// Any buffer shorter than the 20-byte digest is refused, and so is the empty blob. The protected
// form of an empty text is only a digest, and it unprotects to "".
TEST(SongProtection, BuffersShorterThanTheDigestAreRefused) {
  std::string tiny(19, 'x');
  EXPECT_FALSE(song::EncryptSongData(tiny.size(), Data(tiny)));
  EXPECT_FALSE(song::DecryptSongData(Data(tiny), tiny.size()));
  EXPECT_FALSE(song::UnprotectSongText(""));
  EXPECT_EQ(song::UnprotectSongText(song::ProtectSongText("")), "");
}

// The pid in the file name keeps parallel test runs from sharing a file. The config is created
// before the file exists, and later writes are still seen, so each SongPassPhrase call reads the
// file again. A missing file or an empty PassPhrase both give the default.
TEST(SongProtection, PassPhraseIsASettingWithTheSharedDefault) {
  const auto path =
      std::filesystem::temp_directory_path() / ("riffbox_pass_" + std::to_string(::getpid()) + ".ini");
  platform::IniFile config(path.string());
  EXPECT_EQ(song::SongPassPhrase(config), song::kDefaultSongPassPhrase);  // no file
  std::ofstream(path) << "[SONGFILE]\nPassPhrase=\n";
  EXPECT_EQ(song::SongPassPhrase(config), song::kDefaultSongPassPhrase);
  std::ofstream(path) << "[SONGFILE]\nPassPhrase=OurOwnPhrase1234\n";
  EXPECT_EQ(song::SongPassPhrase(config), "OurOwnPhrase1234");
  std::filesystem::remove(path);
}

}  // namespace
