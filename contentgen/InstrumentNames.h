// Display names (Korean, English, Japanese) of the families, tones, block
// kinds and styles of the pack.
#pragma once

#include <string>

#include "contentgen/BlockPlan.h"

namespace contentgen {

struct Names {
  std::string kor, eng, jpn;
};

Names TrackNames(int trackId);
Names ToneNames(Role role, int program);
Names BlockKindNames(BlockKind kind);
Names StyleNames(const StyleDef& style);

}  // namespace contentgen
