// The last frames of the mix for the spectrum display. The mixer publishes
// them with a sequence counter (it never waits); readers retry when the
// mixer wrote meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "sound/Result.h"

namespace sound {

class Spectrum {
 public:
  static constexpr int kMaxBins = 512;
  static constexpr int kWindowFrames = 2 * kMaxBins;

  // Mixer side: appends one block of interleaved stereo frames.
  void PublishRealTime(const float* stereo, unsigned frames) noexcept;
  // Any thread: `bins` magnitudes (0..1 for a full-scale sine) of one side,
  // from a rectangular window of 2 x bins frames. bins in 1..kMaxBins.
  Result Compute(float* magnitudes, int bins, int channel) const;

 private:
  std::array<float, 2 * kWindowFrames> history_{};  // mixer only, circular
  unsigned historyIndex_ = 0;
  std::array<std::atomic<float>, 2 * kWindowFrames> published_{};  // oldest first
  std::atomic<std::uint32_t> sequence_{0};
};

}  // namespace sound
