// Lowpass, highpass and parametric EQ: one biquad per side (the usual
// cookbook second-order sections).
#pragma once

#include "sound/Effect.h"

namespace sound {

class FilterEffect final : public Effect {
 public:
  enum class Kind { Lowpass, Highpass, Peaking };
  explicit FilterEffect(Kind kind) : kind_(kind) {}
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  Kind kind_;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_[2] = {0, 0};
  double z2_[2] = {0, 0};
};

}  // namespace sound
