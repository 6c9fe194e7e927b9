// Echo (a delay line with feedback) and Delay (one delayed copy). The line
// holds the longest delay the parameters allow, made at construction.
#pragma once

#include <vector>

#include "sound/Effect.h"

namespace sound {

class EchoEffect final : public Effect {
 public:
  enum class Kind { Echo, Delay };
  explicit EchoEffect(Kind kind);
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  Kind kind_;
  std::vector<float> line_;  // interleaved stereo
  unsigned lineFrames_;
  unsigned delayFrames_ = 1;
  unsigned writeIndex_ = 0;
  float feedback_ = 0;
  float dry_ = 1;
  float wet_ = 1;
};

}  // namespace sound
