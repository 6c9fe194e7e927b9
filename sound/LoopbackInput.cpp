/*
 * Returns the mix as 16-bit PCM a fixed number of frames late. It uses a ring of delayFrames + 1
 * stereo frames: each frame is written, then the slot after it, the oldest, is read. BeginRealTime
 * clears the ring, so the first delayFrames frames of a recording are silence.
 */
#include "sound/LoopbackInput.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {
std::int16_t ToPcm16(float value) {
  // Clamps to [-1, 1], scales by 32767 and rounds: 0.5 becomes 16384.
  return static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

LoopbackInput::LoopbackInput(unsigned delayFrames, float gain)
    : delayFrames_(delayFrames), gain_(gain), ring_(2 * (static_cast<std::size_t>(delayFrames) + 1), 0.0f) {}

void LoopbackInput::BeginRealTime() noexcept {
  std::fill(ring_.begin(), ring_.end(), 0.0f);
  write_ = 0;
}

void LoopbackInput::ReadRealTime(const float* mix, std::int16_t* out, unsigned frames, int channels) noexcept {
  const std::size_t size = ring_.size() / 2;
  for (unsigned i = 0; i < frames; ++i) {
    ring_[2 * write_] = mix[2 * i];
    ring_[2 * write_ + 1] = mix[2 * i + 1];
    // The oldest frame in the ring is exactly delayFrames_ old.
    const std::size_t read = (write_ + 1) % size;
    const float left = ring_[2 * read] * gain_;
    const float right = ring_[2 * read + 1] * gain_;
    if (channels == 1) {
      // Mono output is the average of the two sides.
      out[i] = ToPcm16((left + right) * 0.5f);
    } else {
      std::int16_t* frame = out + static_cast<std::size_t>(i) * static_cast<unsigned>(channels);
      frame[0] = ToPcm16(left);
      frame[1] = ToPcm16(right);
      // Channels past the second get silence.
      for (int c = 2; c < channels; ++c) frame[c] = 0;
    }
    write_ = read;
  }
}

}  // namespace sound
