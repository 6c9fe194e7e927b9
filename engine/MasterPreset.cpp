/*
 * Builds and tears down a master effect chain. ApplyMasterPreset first releases the previous
 * units, finds the preset by id, parses its effect text into entries, and creates and configures
 * one effect unit per entry. Only when every unit is built are they added to the group, in entry
 * order. ReleaseMasterUnits detaches and releases each unit and cleans up whatever a failed build
 * left behind.
 */
#include "engine/MasterPreset.h"

#include <algorithm>

#include "sound/ChannelGroup.h"
#include "sound/Dsp.h"
#include "sound/System.h"

namespace engine {

void ReleaseMasterUnits(std::vector<sound::Dsp*>& units) {
  for (sound::Dsp* unit : units) {
    (void)unit->remove();
    (void)unit->release();
  }
  units.clear();
}

bool ApplyMasterPreset(std::vector<sound::Dsp*>& units, sound::System& system, sound::ChannelGroup& group,
                       const std::string& presetId, const std::vector<tagMASTER_DSP>& presets,
                       std::string& effectText) {
  effectText.clear();
  ReleaseMasterUnits(units);
  // An empty id just clears the chain: the units are already released and effectText stays empty.
  if (presetId.empty()) return false;
  const auto preset = std::find_if(presets.begin(), presets.end(),
                                   [&](const tagMASTER_DSP& entry) { return entry.id == presetId; });
  if (preset == presets.end() || preset->effectText.empty()) return false;
  effectText = preset->effectText;
  const std::vector<CFxEffectEntry> entries = ParsePresetText(effectText);
  for (const CFxEffectEntry& entry : entries) {
    sound::Dsp* unit = nullptr;
    if (system.createDSPByType(entry.type, &unit) != sound::Result::Ok) return false;
    int parameters = 0;
    // An entry with more values than the unit has parameters is rejected rather than partly
    // applied.
    if (unit->getNumParameters(&parameters) != sound::Result::Ok ||
        parameters < static_cast<int>(entry.values.size())) {
      (void)unit->release();
      return false;
    }
    // Value i sets parameter i; any parameters beyond the entry's values are left untouched.
    for (size_t i = 0; i < entry.values.size(); ++i) {
      if (unit->setParameter(static_cast<int>(i), entry.values[i]) != sound::Result::Ok) {
        (void)unit->release();
        return false;
      }
    }
    units.push_back(unit);
  }
  // Text that parses to no entries attaches nothing and returns false.
  if (units.empty()) return false;
  for (sound::Dsp* unit : units) {
    (void)unit->remove();
    // If adding fails, the earlier units stay attached to the group and the later ones stay
    // detached.
    if (group.addDSP(unit) != sound::Result::Ok) return false;
  }
  return true;
}

}  // namespace engine
