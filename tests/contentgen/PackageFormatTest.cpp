// Package recipes: the text the manifest stores for every package.
#include <gtest/gtest.h>

#include "contentgen/PackageRecipe.h"

namespace contentgen {
namespace {

// Each of four recipes, a block, a preview, a GM effect and a synth effect, must print the same
// text after a round trip through Parse.
TEST(PackageRecipe, RoundTripsEveryType) {
  PackageRecipe block;
  block.plan.role = Role::Bass;
  block.plan.genreId = 2;
  block.plan.bpm = 110;
  block.plan.pattern = 1;
  block.plan.kind = BlockKind::Pickup;
  block.plan.chordId = 22;
  block.plan.program = 33;
  // This seed is above the largest signed 32-bit value, so any narrowing while parsing would
  // change it.
  block.plan.seed = 4000000000u;
  PackageRecipe preview;
  preview.type = RecipeType::Preview;
  preview.plan.role = Role::Theme;
  preview.plan.chordId = 8;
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
  // Checks the seed value itself, not only that the text matches.
  EXPECT_EQ(PackageRecipe::Parse(block.ToText())->plan.seed, 4000000000u);
}

// Each text must be refused: empty text, an unknown head word, an unknown role, a missing beats
// field, a bpm or GM number out of range, a genre that is not a number, an effect with no seconds,
// seconds too long, and a key with no name.
TEST(PackageRecipe, RefusesBrokenText) {
  for (const char* text :
       {"", "song role=Bass",
        "block role=Tuba genre=1 bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
        "block role=Bass genre=1 bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8",
        "block role=Bass genre=1 bpm=9000 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
        "block role=Bass genre=x bpm=90 pattern=0 kind=Basic chord=1 program=0 bars=8 beats=4",
        "effect gm=300 key=60 seconds=2", "effect synth=whoosh", "effect gm=1 key=60 seconds=99",
        "block =3"}) {
    EXPECT_FALSE(PackageRecipe::Parse(text)) << text;
  }
}

}  // namespace
}  // namespace contentgen
