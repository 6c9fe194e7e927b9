// Package recipes, names and encipherment.
#include <gtest/gtest.h>

#include <random>

#include "contentgen/PackageRecipe.h"
#include "contentgen/SoundPackageCipher.h"
#include "platform/Crypto.h"

namespace contentgen {
namespace {

TEST(PackageRecipe, RoundTripsEveryType) {
  PackageRecipe block;
  block.spec.role = Role::Bass;
  block.spec.genreId = 2;
  block.spec.bpm = 110;
  block.spec.pattern = 1;
  block.spec.kind = BlockKind::Pickup;
  block.spec.chordId = 22;
  block.spec.program = 33;
  block.spec.seed = 4000000000u;
  PackageRecipe preview;
  preview.type = RecipeType::Preview;
  preview.spec.role = Role::Theme;
  preview.spec.chordId = 8;
  PackageRecipe gm;
  gm.type = RecipeType::Effect;
  gm.gmProgram = 122;
  gm.gmKey = 60;
  gm.seconds = 3;
  PackageRecipe synth;
  synth.type = RecipeType::Effect;
  synth.synth = "whoosh";
  synth.seconds = 2.5;
  for (const PackageRecipe& recipe : {block, preview, gm, synth}) {
    const auto parsed = PackageRecipe::Parse(recipe.ToText());
    ASSERT_TRUE(parsed) << recipe.ToText();
    EXPECT_EQ(parsed->ToText(), recipe.ToText());
  }
  EXPECT_EQ(PackageRecipe::Parse(block.ToText())->spec.seed, 4000000000u);
}

TEST(PackageRecipe, RefusesBrokenText) {
  for (const char* text : {"", "song role=Bass", "block role=Tuba genre=1 bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
                           "block role=Bass genre=1 bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8",
                           "block role=Bass genre=1 bpm=9000 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
                           "block role=Bass genre=x bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
                           "effect gm=300 key=60 seconds=2", "effect synth=whoosh", "effect gm=1 key=60 seconds=99",
                           "block =3"}) {
    EXPECT_FALSE(PackageRecipe::Parse(text)) << text;
  }
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(SoundPackageCipher, RoundTripsAroundTheRotationSize) {
  for (size_t size : {size_t{0}, size_t{5}, size_t{4096}, size_t{12288}, size_t{12289}, size_t{20000}, size_t{65536}}) {
    const std::string plain = RandomBytes(size, static_cast<uint32_t>(size));
    const auto package = EncipherSoundPackage(plain);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->size() % 8, 0u);
    EXPECT_EQ(package->size(), (size + 7) / 8 * 8);
    const auto back = DecipherSoundPackage(*package);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->substr(0, size) == plain) << size;
    EXPECT_EQ(back->find_first_not_of('\0', size), std::string::npos);
  }
}

TEST(SoundPackageCipher, PutsTheEncipheredTailFirst) {
  const std::string plain = RandomBytes(20000, 9);
  const auto package = EncipherSoundPackage(plain);
  ASSERT_TRUE(package);
  const platform::BlowfishIv zero{};
  // Chunk 0 is the first 4096 bytes of the last 12288, enciphered alone.
  const auto first = platform::BlowfishCbcEncrypt(kDefaultSoundKey, zero, plain.substr(20000 - 12288, 4096));
  EXPECT_TRUE(package->substr(0, 4096) == *first);
  // Chunk 3 is the head of the file.
  const auto fourth = platform::BlowfishCbcEncrypt(kDefaultSoundKey, zero, plain.substr(0, 4096));
  EXPECT_TRUE(package->substr(3 * 4096, 4096) == *fourth);
  // A package of 12288 bytes or less keeps its order.
  const std::string small = RandomBytes(12288, 3);
  const auto smallPackage = EncipherSoundPackage(small);
  EXPECT_TRUE(smallPackage->substr(0, 4096) == *platform::BlowfishCbcEncrypt(kDefaultSoundKey, zero, small.substr(0, 4096)));
  // Another key does not give the plain bytes back.
  EXPECT_TRUE(DecipherSoundPackage(*package, "AnotherSoundKey!")->substr(0, 20000) != plain);
  // A length that is no multiple of 8 is refused.
  EXPECT_FALSE(DecipherSoundPackage(package->substr(0, 20001 - 1 - 3)));
}

}  // namespace
}  // namespace contentgen
