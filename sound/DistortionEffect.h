// Soft clipping: tanh with a drive that grows with the level; level 0 passes
// the signal unchanged.
#pragma once

#include "sound/Effect.h"

namespace sound {

class DistortionEffect final : public Effect {
 public:
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  float drive_ = 1;
  float normalise_ = 1;
  bool bypass_ = false;
};

}  // namespace sound
