/*
 * Delays interleaved stereo through a ring made at construction with room for 5000 ms plus one
 * frame, and mixes the dry input with the delayed copy. The Echo kind writes input plus feedback
 * times the delayed sample back into the ring, so each repeat is scaled by feedback again. The
 * Delay kind uses zero feedback and so gives a single copy.
 */
#include "sound/EchoEffect.h"

#include <algorithm>

#include "sound/Types.h"

namespace sound {

namespace {
constexpr unsigned kMaxDelayMs = 5000;
}

EchoEffect::EchoEffect(Kind kind)
    : kind_(kind), line_((kMaxDelayMs * kSampleRate / 1000 + 1) * 2, 0.0f),
      lineFrames_(kMaxDelayMs * kSampleRate / 1000 + 1) {}

void EchoEffect::SetParametersRealTime(const float* values) noexcept {
  const double ms = values[0];
  // Rounds ms to the nearest frame and caps the result at lineFrames_ - 1, so the read slot is
  // never the slot being written.
  delayFrames_ = std::clamp<unsigned>(static_cast<unsigned>(ms * kSampleRate / 1000.0 + 0.5), 0, lineFrames_ - 1);
  if (kind_ == Kind::Echo) {
    feedback_ = values[1];
    dry_ = values[2];
    wet_ = values[3];
  } else {
    feedback_ = 0;
    dry_ = values[1];
    wet_ = values[2];
  }
}

void EchoEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    // Adding lineFrames_ before subtracting keeps the unsigned value from wrapping. For example,
    // write 0, delay 100 and 1000 line frames give a read index of 900.
    unsigned readIndex = writeIndex_ + lineFrames_ - delayFrames_;
    if (readIndex >= lineFrames_) readIndex -= lineFrames_;
    for (int side = 0; side < 2; ++side) {
      const float x = stereo[2 * i + side];
      // With a zero delay the read slot is the write slot, which still holds an old frame, so the
      // current input is used instead.
      const float delayed = delayFrames_ == 0 ? x : line_[2 * readIndex + side];
      line_[2 * writeIndex_ + side] = x + feedback_ * delayed;
      stereo[2 * i + side] = dry_ * x + wet_ * delayed;
    }
    if (++writeIndex_ == lineFrames_) writeIndex_ = 0;
  }
}

}  // namespace sound
