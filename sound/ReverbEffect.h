// Reverb: eight damped feedback combs in parallel, then four allpass
// diffusers, per side (the right side's lines slightly longer for width).
#pragma once

#include <array>
#include <vector>

#include "sound/Effect.h"

namespace sound {

class ReverbEffect final : public Effect {
 public:
  ReverbEffect();
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  static constexpr int kCombs = 8;
  static constexpr int kAllpasses = 4;

  struct Line {
    std::vector<float> buffer;
    unsigned index = 0;
    float filterState = 0;
  };

  std::array<std::array<Line, kCombs>, 2> combs_;
  std::array<std::array<Line, kAllpasses>, 2> allpasses_;
  float feedback_ = 0.84f;
  float damp_ = 0.2f;
  float wet1_ = 0, wet2_ = 0, dry_ = 0.66f;
};

}  // namespace sound
