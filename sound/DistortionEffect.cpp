/*
 * Level v drives tanh with gain 1 + 49v (v = 1 gives 50), and divides by tanh(gain) so an input of
 * ±1 still comes out as ±1; v ≤ 0 bypasses.
 */
#include "sound/DistortionEffect.h"

#include <cmath>

namespace sound {

void DistortionEffect::SetParametersRealTime(const float* values) noexcept {
  bypass_ = values[0] <= 0;
  drive_ = 1 + values[0] * 49;
  normalise_ = 1 / std::tanh(drive_);
}

void DistortionEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  if (bypass_) return;
  for (unsigned i = 0; i < 2 * frames; ++i) stereo[i] = std::tanh(drive_ * stereo[i]) * normalise_;
}

}  // namespace sound
