/*
 * Scales each stereo frame by a gain that follows a sine LFO, with the LFO rate (Hz) and depth
 * taken from the parameters; the phase counts cycles from 0 to 1.
 */
#include "sound/TremoloEffect.h"

#include <cmath>
#include <numbers>

#include "sound/Types.h"

namespace sound {

void TremoloEffect::SetParametersRealTime(const float* values) noexcept {
  // Cycles per frame, so 4 Hz advances the phase by 4 / 44100 each frame.
  phaseStep_ = values[0] / kSampleRate;
  depth_ = values[1];
}

void TremoloEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    const double lfo = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * phase_);  // 0..1
    const float gain = static_cast<float>(1 - depth_ * (1 - lfo));
    stereo[2 * i] *= gain;
    stereo[2 * i + 1] *= gain;
    phase_ += phaseStep_;
    if (phase_ >= 1) phase_ -= 1;
  }
}

}  // namespace sound
