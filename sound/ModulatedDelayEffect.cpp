/*
 * Implements a chorus and a flanger over one interleaved stereo delay line. SetParametersRealTime
 * turns a parameter array into a center delay, a sweep width, an LFO step and the mix gains.
 * ProcessRealTime reads each side at a sine-swept fractional position, writes the input plus
 * feedback into the line, and mixes the dry signal with the delayed one. The LFO phase and the
 * write index carry over between blocks, so a parameter change does not reset the line.
 */
#include "sound/ModulatedDelayEffect.h"

#include <cmath>
#include <numbers>

#include "sound/Types.h"

namespace sound {

namespace {
constexpr unsigned kLineMs = 250;
constexpr double kFlangerMaxMs = 10.0;
}  // namespace

// The line holds kLineMs worth of frames stored interleaved, so it has twice lineFrames_ floats
// and every index below is frame times two plus side.
ModulatedDelayEffect::ModulatedDelayEffect(Kind kind)
    : kind_(kind), line_((kLineMs * kSampleRate / 1000) * 2, 0.0f), lineFrames_(kLineMs * kSampleRate / 1000) {}

void ModulatedDelayEffect::SetParametersRealTime(const float* values) noexcept {
  dry_ = values[0];
  wet_ = values[1];
  double rate;
  if (kind_ == Kind::Chorus) {
    const double delayFrames = values[2] * kSampleRate / 1000.0;
    rate = values[3];
    sweepFrames_ = delayFrames * values[4];
    centerFrames_ = delayFrames;
    feedback_ = values[5];
  } else {
    // The flanger sweeps from about 0 to depth x 10 ms.
    const double span = values[2] * kFlangerMaxMs * kSampleRate / 1000.0;
    // Center sits half a span above one frame, so the delay runs from 1 to 1 + span frames; depth
    // 0.5 gives a 5 ms span.
    centerFrames_ = 1 + span / 2;
    sweepFrames_ = span / 2;
    rate = values[3];
    feedback_ = 0;
  }
  // The phase is counted in cycles, so the step per frame is the rate divided by the frames per
  // second.
  phaseStep_ = rate / kSampleRate;
}

void ModulatedDelayEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    for (int side = 0; side < 2; ++side) {
      const double lfo = std::sin(2 * std::numbers::pi * (phase_ + 0.25 * side));
      double delay = centerFrames_ + sweepFrames_ * lfo;
      // The clamps keep the read at least one frame behind the write and leave room for i1 inside
      // the line.
      if (delay < 1) delay = 1;
      if (delay > lineFrames_ - 2) delay = lineFrames_ - 2;
      double read = static_cast<double>(writeIndex_) - delay;
      if (read < 0) read += lineFrames_;
      const unsigned i0 = static_cast<unsigned>(read);
      const unsigned i1 = i0 + 1 == lineFrames_ ? 0 : i0 + 1;
      const float frac = static_cast<float>(read - i0);
      // Linear interpolation: a read position of 10.25 takes 0.75 of frame 10 and 0.25 of frame
      // 11.
      const float delayed = line_[2 * i0 + side] * (1 - frac) + line_[2 * i1 + side] * frac;
      const float x = stereo[2 * i + side];
      line_[2 * writeIndex_ + side] = x + feedback_ * delayed;
      stereo[2 * i + side] = dry_ * x + wet_ * delayed;
    }
    if (++writeIndex_ == lineFrames_) writeIndex_ = 0;
    phase_ += phaseStep_;
    if (phase_ >= 1) phase_ -= 1;
  }
}

}  // namespace sound
