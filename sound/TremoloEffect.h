// Tremolo: the level swings with a sine LFO between 1 and 1 - depth.
#pragma once

#include "sound/Effect.h"

namespace sound {

class TremoloEffect final : public Effect {
 public:
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  double phase_ = 0;
  double phaseStep_ = 0;
  float depth_ = 1;
};

}  // namespace sound
