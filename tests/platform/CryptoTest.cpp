/*
 * Checks the crypto helpers against fixed known outputs: MD5 and SHA-1 hex digests, RC4, and
 * Blowfish in CBC mode. For RC4 it also checks that the key stream carries on from one Process
 * call to the next on the same object. For Blowfish it checks a round trip and the refusal of bad
 * lengths and keys. Two local helpers convert between hex text and raw bytes, so expected values
 * can be written as hex.
 */
#include "platform/Crypto.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Reads two hex digits at a time. A trailing odd digit is dropped because the loop needs i + 1
// inside the string, so "0a1" gives the single byte 0x0a.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::string ToHex(std::string_view bytes) {
  // Reinterprets the chars as unsigned bytes, so ToHexLower sees values from 0 to 255 rather than
  // negative chars.
  return ToHexLower(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Crypto, DigestsMatchPublishedVectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Crypto, Rc4MatchesPublishedVectorsAndContinuesItsKeyStream) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipherHex;
  } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
               {"Wiki", "pedia", "1021bf0420"},
               {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
  for (const Case& c : cases) {
    std::string data = c.plain;
    // Encrypts in place with a temporary Rc4, so each case starts from a fresh key stream.
    Rc4(c.key).Process(data);
    EXPECT_EQ(ToHex(data), c.cipherHex) << c.key;

    // The same text in two pieces through one object gives the same bytes.
    std::string first = std::string(c.plain).substr(0, 3), rest = std::string(c.plain).substr(3);
    Rc4 rc4(c.key);
    rc4.Process(first);
    // The second call has to continue the key stream where the first stopped; otherwise the rest
    // would be encrypted with the stream's start and the joined hex would differ.
    rc4.Process(rest);
    EXPECT_EQ(ToHex(first + rest), c.cipherHex) << c.key;
  }
}

TEST(Crypto, BlowfishCbcMatchesPublishedVectorAndRoundTrips) {
  const std::string key = FromHex("0123456789abcdeff0e1d2c3b4a59687");
  const BlowfishIv iv{0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  const std::string plain = FromHex("37363534333231204e6f77206973207468652074696d6520666f722000000000");
  auto cipher = BlowfishCbcEncrypt(key, iv, plain);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(ToHex(*cipher), "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc");
  // Decrypting with the same key and IV returns the plaintext byte for byte.
  EXPECT_EQ(BlowfishCbcDecrypt(key, iv, *cipher), plain);

  // Single zero block under an all-zero key and IV: the classic ECB vector.
  auto zero = BlowfishCbcEncrypt(std::string(8, '\0'), BlowfishIv{}, std::string(8, '\0'));
  ASSERT_TRUE(zero);
  EXPECT_EQ(ToHex(*zero), "4ef997456198dd78");
}

TEST(Crypto, BlowfishRefusesBadLengthsAndKeys) {
  // Seven bytes is not a multiple of the 8-byte block, so encryption returns no value.
  EXPECT_FALSE(BlowfishCbcEncrypt("0123456789abcdef", BlowfishIv{}, "1234567"));
  EXPECT_FALSE(BlowfishCbcDecrypt("short", BlowfishIv{}, "12345678"));
  // Empty input is not refused: it gives an empty ciphertext.
  EXPECT_EQ(BlowfishCbcEncrypt("0123456789abcdef", BlowfishIv{}, ""), std::string());
}

}  // namespace
}  // namespace platform
