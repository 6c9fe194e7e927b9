// Effect presets from the content database. Track presets (PRESET_TYPE 'T')
// become CFxEffect entries that build a block's effect chain; master presets
// ('M') keep their effect text for the master chain.
//
// Effect text: rows separated by U+000E; a row is the DSP type, U+0007, the
// values separated by ";", U+0007. A row with fewer than two fields is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace content {
class CatalogQueries;
}

struct CFxEffectEntry {
  int type = 0;               // the sound system's effect type number
  std::vector<float> values;  // parameter values in parameter order
};

class CFxEffect {
 public:
  int id = 0;
  std::string name;
  std::vector<CFxEffectEntry> entries;
};

struct tagMASTER_DSP {
  std::string id;
  std::string name;
  std::string effectText;
};

namespace engine {

std::vector<CFxEffectEntry> ParsePresetText(std::string_view effectText);

// Loads both preset tables, ordered by PRESETID. Database errors propagate.
std::vector<CFxEffect> LoadTrackPresets(const content::CatalogQueries& queries);
std::vector<tagMASTER_DSP> LoadMasterPresets(const content::CatalogQueries& queries);

// Only track presets with an id of 1..19 build a chain.
inline bool PresetBuildsChain(int presetId) { return presetId >= 1 && presetId <= 19; }

}  // namespace engine
