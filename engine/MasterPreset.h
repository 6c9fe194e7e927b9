// The master effect chain: a master preset's effect text becomes effect
// units on a channel group (the main system's master group, or an export
// system's). The chain is attached only when every unit of the preset could
// be made; otherwise the mix stays without master effects.
#pragma once

#include <string>
#include <vector>

#include "engine/CFxEffect.h"

namespace sound {
class ChannelGroup;
class Dsp;
class System;
}  // namespace sound

namespace engine {

// Releases the old `units`, then builds the preset `presetId` (first match in
// `presets`) on `system`. `effectText` receives the preset's text (empty when
// none). Returns true when a chain was attached to `group`. Units made before
// a failing entry stay in `units`, unattached, until the next call.
bool ApplyMasterPreset(std::vector<sound::Dsp*>& units, sound::System& system, sound::ChannelGroup& group,
                       const std::string& presetId, const std::vector<tagMASTER_DSP>& presets,
                       std::string& effectText);

// Releases every unit (removing it from its chain) and empties the list.
void ReleaseMasterUnits(std::vector<sound::Dsp*>& units);

}  // namespace engine
