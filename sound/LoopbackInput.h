// A record input that hears the output itself, a fixed time late: what a
// microphone in front of the speakers hears, with the round trip of a sound
// card. Lets the recording and its latency calibration run headless.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/RecordInput.h"

namespace sound {

class LoopbackInput final : public RecordInput {
 public:
  // delayFrames: how late the mix arrives (0 = the same block).
  explicit LoopbackInput(unsigned delayFrames, float gain = 1.0f);
  unsigned DelayFrames() const { return delayFrames_; }

  void BeginRealTime() noexcept override;
  void ReadRealTime(const float* mix, std::int16_t* out, unsigned frames, int channels) noexcept override;

 private:
  unsigned delayFrames_;
  float gain_;
  std::vector<float> ring_;  // stereo, delayFrames_ + 1 frames
  std::size_t write_ = 0;
};

}  // namespace sound
