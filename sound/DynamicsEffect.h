// Compressor and limiter on a peak envelope of both sides (linked, so the
// stereo image stays put). The limiter follows peaks at once and releases
// slowly, so its output never passes the ceiling.
#pragma once

#include "sound/Effect.h"

namespace sound {

class DynamicsEffect final : public Effect {
 public:
  enum class Kind { Compressor, Limiter };
  explicit DynamicsEffect(Kind kind) : kind_(kind) {}
  void SetParametersRealTime(const float* values) noexcept override;
  void ProcessRealTime(float* stereo, unsigned frames) noexcept override;

 private:
  Kind kind_;
  float threshold_ = 1;  // linear
  float ratio_ = 1;
  float attack_ = 0;     // per-sample smoothing coefficients
  float release_ = 0;
  float makeup_ = 1;     // linear; the limiter's input gain
  float envelope_ = 0;
};

}  // namespace sound
