// Chorus and flanger: a short delay line read at a position swept by a sine
// LFO (the right side a quarter period apart), mixed with the dry signal.
#pragma once

#include <vector>

#include "sound/Effect.h"

namespace sound {

class ModulatedDelayEffect final : public Effect {
 public:
  enum class Kind { Chorus, Flanger };
  explicit ModulatedDelayEffect(Kind kind);
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  Kind kind_;
  std::vector<float> line_;
  unsigned lineFrames_;
  unsigned writeIndex_ = 0;
  double phase_ = 0;  // 0..1
  double phaseStep_ = 0;
  double centerFrames_ = 1;
  double sweepFrames_ = 0;
  float dry_ = 0.5f, wet_ = 0.5f, feedback_ = 0;
};

}  // namespace sound
