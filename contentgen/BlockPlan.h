// What one block of audio is: the family, style, pattern, kind, chord and
// timbre. A block plan is the musical half of a package recipe.
#pragma once

#include <cstdint>

#include "contentgen/StyleCatalog.h"

namespace contentgen {

enum class BlockKind { Basic, Variation, Fill, Break, Ending, Intro, Pickup };

const char* BlockKindName(BlockKind kind);
// Lead-in of the kind in quarter bars (the PREPLAY value).
int BlockKindPickup(BlockKind kind);

struct BlockPlan {
  Role role = Role::Piano;
  int genreId = 1;
  int bpm = 90;
  int pattern = 0;  // 0 or 1: the style's first or second pattern
  BlockKind kind = BlockKind::Basic;
  int chordId = 1;  // 0 for chord-independent families
  int program = 0;  // GM program (kit number for drums/percussion)
  int barsPerPart = 8;
  int beatsPerBar = 4;
  uint32_t seed = 1;  // humanising and melody choices
};

}  // namespace contentgen
