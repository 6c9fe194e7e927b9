// Real rendered blocks, decoded again with libsndfile: pitch content, length,
// loudness, edges, looping and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "AudioAnalysis.h"
#include "contentgen/BlockMastering.h"
#include "contentgen/Harmony.h"
#include "contentgen/PackageRenderer.h"

namespace contentgen {
namespace {

using test::Decoded;

class RenderedAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    renderer_ = PackageRenderer::Create(kDefaultSoundFont, &error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  static PackageRecipe Block(Role role, int genre, int bpm, int chord, int program, BlockKind kind) {
    PackageRecipe recipe;
    recipe.plan.role = role;
    recipe.plan.genreId = genre;
    recipe.plan.bpm = bpm;
    recipe.plan.chordId = chord;
    recipe.plan.program = program;
    recipe.plan.kind = kind;
    recipe.plan.seed = 11;
    return recipe;
  }

  // Renders, deciphers and decodes like the program will.
  static Decoded Render(const PackageRecipe& recipe, std::string* package = nullptr) {
    std::string error;
    const auto bytes = renderer_->RenderPackage(recipe, content::kDefaultSoundKey, &error);
    EXPECT_TRUE(bytes) << error;
    if (!bytes) return {};
    if (package) *package = *bytes;
    return test::DecodeAudio(*content::DecipherSoundPackage(*bytes));
  }

  static double ChordShare(const Decoded& audio, int chordId) {
    const auto chroma = test::Chroma(audio);
    double share = 0;
    for (int pc : ChordPitchClasses(*FindChord(chordId))) share += chroma[pc];
    return share;
  }

  static PackageRenderer* renderer_;
};

PackageRenderer* RenderedAudio::renderer_ = nullptr;

TEST_F(RenderedAudio, BassAndPadSoundTheirChordForAPartAtOneLoudness) {
  struct Case {
    Role role;
    int genre, bpm, chord, program;
  };
  const Case cases[] = {{Role::Bass, 2, 140, 13 + 9, 33},  // A minor, rock bass
                        {Role::Pad, 1, 140, 6, 89}};       // F major, warm pad
  for (const auto& c : cases) {
    const Decoded audio = Render(Block(c.role, c.genre, c.bpm, c.chord, c.program, BlockKind::Basic));
    ASSERT_EQ(audio.sampleRate, 44100);
    ASSERT_EQ(audio.channels, 2);
    // One part: 8 bars of 4 beats, within one 10 ms block.
    const double partSeconds = 8 * 4 * 60.0 / c.bpm;
    EXPECT_NEAR(audio.Frames() / 44100.0, partSeconds, 0.010) << RoleName(c.role);
    // The chord's three notes carry most of the energy (12 pitch classes).
    EXPECT_GT(ChordShare(audio, c.chord), 0.7) << RoleName(c.role);
    // Loudness at the pack's target, no clipping.
    StereoBuffer buffer;
    buffer.samples = audio.samples;
    const LoudnessReport loudness = MeasureLoudness(buffer);
    EXPECT_NEAR(loudness.integrated, kTargetLoudness, 1.0) << RoleName(c.role);
    EXPECT_LE(loudness.truePeak, -1.0) << RoleName(c.role);
    // No click: the block starts and ends at rest, and repeating it joins
    // without a jump larger than the music's own steps.
    const size_t n = audio.Frames();
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_LT(std::fabs(audio.samples[ch]), 0.01);
      EXPECT_LT(std::fabs(audio.samples[(n - 1) * 2 + ch]), 0.01);
    }
    const double bodyStep = test::MaxStep(audio, 441, n - 441);
    EXPECT_LE(test::MaxStep(audio, 0, 441), bodyStep);
    EXPECT_LE(test::MaxStep(audio, n - 441, n), bodyStep);
    Decoded joined = audio;
    joined.samples.insert(joined.samples.end(), audio.samples.begin(), audio.samples.begin() + 441 * 2);
    EXPECT_LE(test::MaxStep(joined, n - 441, n + 441), bodyStep);
    // The head holds the wrapped tail of the loop before it, not silence.
    EXPECT_GT(test::RmsOf(audio, 441, 2205), 0.001) << RoleName(c.role);
  }
}

TEST_F(RenderedAudio, PickupLengthensTheBlockAndRendersAreDeterministic) {
  const PackageRecipe pickup = Block(Role::Bass, 3, 140, 8, 38, BlockKind::Pickup);
  std::string first, second;
  const Decoded audio = Render(pickup, &first);
  const double seconds = (8 * 4 + 1) * 60.0 / 140;
  EXPECT_NEAR(audio.Frames() / 44100.0, seconds, 0.010);
  // Another block in between must not change the next render.
  Render(Block(Role::Drums, 3, 140, 0, 24, BlockKind::Fill));
  Render(pickup, &second);
  EXPECT_TRUE(first == second);
}

TEST_F(RenderedAudio, EffectsAndDrumsMeetTheLoudnessTarget) {
  PackageRecipe whoosh;
  whoosh.type = RecipeType::Effect;
  whoosh.synth = "whoosh";
  whoosh.seconds = 2.0;
  const PackageRecipe ending = Block(Role::Drums, 2, 140, 0, 16, BlockKind::Ending);
  for (const auto& recipe : {whoosh, ending}) {
    const Decoded audio = Render(recipe);
    ASSERT_GT(audio.Frames(), 0u);
    StereoBuffer buffer;
    buffer.samples = audio.samples;
    const LoudnessReport loudness = MeasureLoudness(buffer);
    EXPECT_NEAR(loudness.integrated, kTargetLoudness, 1.0) << recipe.ToText();
    EXPECT_LE(loudness.truePeak, -1.0) << recipe.ToText();
  }
}

}  // namespace
}  // namespace contentgen
