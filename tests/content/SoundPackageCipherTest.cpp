/*
 * Checks the sound package format. Data is padded to a multiple of 8 and enciphered in separate
 * chunks with Blowfish CBC under the default sound key. Packages longer than 12288 bytes are
 * rotated so that their last 12288 bytes come first. The tests trace the rotation boundary,
 * round-trip several lengths, refuse damaged input and wrong keys, and decipher chunks one at a
 * time into place.
 */
#include "content/SoundPackageCipher.h"

#include <gtest/gtest.h>

#include "platform/Crypto.h"

namespace content {
namespace {

// Without the i / 4096 term the low byte of i * 131 repeats every 256 bytes, so every 4096-byte
// chunk would be identical and chunk order could not be checked.
std::string Bytes(size_t length) {
  std::string out(length, '\0');
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return out;
}

// Enciphers one piece on its own from a default IV; matching it against a slice of a package shows
// that each chunk starts its CBC chain afresh.
std::string EncipherChunk(std::string_view plain) {
  return *platform::BlowfishCbcEncrypt(kDefaultSoundKey, platform::BlowfishIv{}, plain);
}

TEST(SoundPackageCipher, SmallPackagesAreNotRotatedLargerOnesAre) {
  // Exactly the rotated tail: chunks stay in order.
  const std::string small = Bytes(12288);
  const std::string smallPackage = *EncipherSoundPackage(small);
  EXPECT_EQ(smallPackage.substr(0, 4096), EncipherChunk(std::string_view(small).substr(0, 4096)));
  EXPECT_EQ(DecipherSoundPackage(smallPackage), small);

  // One byte more (padded to 12296): the last 12288 bytes come first.
  const std::string large = Bytes(12289);
  // 12289 bytes padded to the next multiple of 8 is 12296, adding 7 zero bytes.
  const std::string padded = large + std::string(7, '\0');
  const std::string largePackage = *EncipherSoundPackage(large);
  ASSERT_EQ(largePackage.size(), 12296u);
  // 12296 - 12288 = 8, so the package starts at padded offset 8, and the first 8 bytes move to
  // package offset 12288.
  EXPECT_EQ(largePackage.substr(0, 4096), EncipherChunk(std::string_view(padded).substr(8, 4096)));
  EXPECT_EQ(largePackage.substr(12288), EncipherChunk(std::string_view(padded).substr(0, 8)));
  // Deciphering returns the padded text, with the zero bytes kept.
  EXPECT_EQ(DecipherSoundPackage(largePackage), padded);
}

TEST(SoundPackageCipher, RoundTripsAndRefusesDamagedPackages) {
  for (size_t length : {0u, 8u, 4096u, 4100u, 50000u}) {
    const std::string plain = Bytes(length);
    auto package = EncipherSoundPackage(plain);
    ASSERT_TRUE(package) << length;
    EXPECT_EQ(package->size() % 8, 0u);
    // Only the first length bytes are compared, since the result keeps its padding; length 0 must
    // still produce a package.
    EXPECT_EQ(DecipherSoundPackage(*package)->substr(0, length), plain) << length;
  }
  // Seven bytes is not a multiple of 8, so it is refused.
  EXPECT_FALSE(DecipherSoundPackage("seven b"));
  // One trailing byte breaks the multiple-of-8 length.
  EXPECT_FALSE(DecipherSoundPackage(*EncipherSoundPackage(Bytes(20000)) + "x"));
  // A different key gives different bytes, never the plain text.
  EXPECT_NE(DecipherSoundPackage(*EncipherSoundPackage(Bytes(64)), "AnotherKey123456"), Bytes(64));
}

TEST(SoundPackageCipher, ChunksCanBePlacedAsTheyArrive) {
  const std::string plain = Bytes(30000);
  const std::string package = *EncipherSoundPackage(plain);
  std::string placed(package.size(), '\0');
  // Each chunk deciphers alone from its index into its plain position, so chunks need no
  // neighbours.
  for (size_t i = 0; i * kCipherChunk < package.size(); ++i)
    ASSERT_TRUE(DecipherChunkInto(placed, i, std::string_view(package).substr(i * kCipherChunk, kCipherChunk)));
  EXPECT_EQ(placed, plain);
  // With 30000 bytes, chunk 0 holds the rotated tail, which starts at plain offset 30000 - 12288 =
  // 17712, and chunk 3 holds the plain start.
  EXPECT_EQ(PlainOffsetOfChunk(0, 30000), 30000u - 12288u);
  EXPECT_EQ(PlainOffsetOfChunk(3, 30000), 0u);
  // A 12288-byte package is not rotated, so chunk 2 maps straight to 2 * 4096.
  EXPECT_EQ(PlainOffsetOfChunk(2, 12288), 8192u);
}

}  // namespace
}  // namespace content
