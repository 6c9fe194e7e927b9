/*
 * Compresses or limits interleaved stereo in place. Both sides follow one envelope, taken from the
 * larger absolute sample of each frame, and both get the same gain. SetParametersRealTime turns dB
 * and ms values into linear gains and per-sample smoothing coefficients, so the processing loop
 * only multiplies and compares. The envelope is the only state carried from one block to the next.
 */
#include "sound/DynamicsEffect.h"

#include <algorithm>
#include <cmath>

#include "sound/Types.h"

namespace sound {

namespace {
// One-pole smoothing coefficient for a time given in ms: ms * 0.001 * kSampleRate is that time in
// samples, and the result is exp(-1 / samples). A 10-sample time gives exp(-0.1), about 0.905.
float Coefficient(float ms) { return std::exp(-1.0f / (ms * 0.001f * kSampleRate)); }
// Amplitude from dB: 0 dB gives 1, and -6 dB gives about 0.501.
float FromDb(float db) { return std::pow(10.0f, db / 20.0f); }
}  // namespace

// The two kinds read different orders: the compressor reads threshold, ratio, attack, release,
// makeup; the limiter reads release, ceiling, gain and leaves ratio and attack as they are.
void DynamicsEffect::SetParametersRealTime(const float* values) noexcept {
  if (kind_ == Kind::Compressor) {
    threshold_ = FromDb(values[0]);
    ratio_ = values[1];
    attack_ = Coefficient(values[2]);
    release_ = Coefficient(values[3]);
    makeup_ = FromDb(values[4]);
  } else {
    release_ = Coefficient(values[0]);
    threshold_ = FromDb(values[1]);
    makeup_ = FromDb(values[2]);
  }
}

void DynamicsEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    float& left = stereo[2 * i];
    float& right = stereo[2 * i + 1];
    if (kind_ == Kind::Limiter) {
      left *= makeup_;
      right *= makeup_;
      const float peak = std::max(std::abs(left), std::abs(right));
      // Peak hold: a higher peak is taken at once, otherwise the envelope decays by release_ each
      // sample. The envelope is therefore never below this frame's peak, and threshold / envelope
      // keeps the output at or under the ceiling. With envelope 2 and threshold 1, the gain is
      // 0.5.
      envelope_ = std::max(peak, envelope_ * release_);
      if (envelope_ > threshold_) {
        const float gain = threshold_ / envelope_;
        left *= gain;
        right *= gain;
      }
      continue;
    }
    const float peak = std::max(std::abs(left), std::abs(right));
    // The envelope rises with the attack coefficient and falls with the release coefficient.
    const float coefficient = peak > envelope_ ? attack_ : release_;
    envelope_ = coefficient * envelope_ + (1 - coefficient) * peak;
    float gain = makeup_;
    if (envelope_ > threshold_ && envelope_ > 1e-9f) {
      // Above the threshold the level grows 1/ratio as fast.
      const float over = envelope_ / threshold_;
      // Gain is over^(1/ratio - 1). With ratio 2 and the envelope 4 times the threshold, the gain
      // is 4^-0.5 = 0.5, so the output level is 2 times the threshold.
      gain *= std::pow(over, 1.0f / ratio_ - 1.0f);
    }
    left *= gain;
    right *= gain;
  }
  // Flushes a decayed envelope to zero so that silence does not leave denormals in the state.
  if (envelope_ < 1e-12f) envelope_ = 0;
}

}  // namespace sound
