// A package's recipe: everything needed to render its audio again, as one
// line of text (the manifest stores it next to the package's path).
//   block role=Bass genre=2 bpm=110 pattern=0 kind=Basic chord=1 program=33 bars=8 beats=4 seed=7
//   preview genre=2 bpm=110 chord=8 program=0 bars=8 beats=4 seed=7
//   effect gm=122 key=60 seconds=3 seed=7        (a SoundFont effect program)
//   effect synth=whoosh seconds=2 seed=7          (synthesised here)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contentgen/BlockPlan.h"

namespace contentgen {

enum class RecipeType { Block, Preview, Effect };

struct PackageRecipe {
  RecipeType type = RecipeType::Block;
  BlockPlan plan;      // Block and Preview
  int gmProgram = -1;  // Effect from the SoundFont
  int gmKey = 60;
  std::string synth;   // Effect synthesised: sweepup, sweepdown, whoosh, laser, click, beep, heartbeat
  double seconds = 0;  // Effect length

  std::string ToText() const;
  static std::optional<PackageRecipe> Parse(std::string_view text);
};

std::optional<Role> RoleFromName(std::string_view name);
std::optional<BlockKind> BlockKindFromName(std::string_view name);

}  // namespace contentgen
