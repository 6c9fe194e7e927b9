// Effect sounds made without the SoundFont: sweeps, a noise whoosh, a laser
// zap, clicks, a beep and a heartbeat. Deterministic for a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contentgen/StereoBuffer.h"

namespace contentgen {

const std::vector<std::string>& SynthEffectNames();
// Empty buffer for an unknown name.
StereoBuffer SynthesiseEffect(const std::string& name, double seconds, uint32_t seed);

}  // namespace contentgen
