/*
 * Filters each stereo side with its own second-order IIR section. SetParametersRealTime computes
 * the coefficients from cutoff and Q, or from centre, bandwidth and gain, and divides them by a0.
 * ProcessRealTime runs them per side, keeping two state values per side between blocks. A
 * parameter change leaves that state alone, so a new setting does not restart the filter.
 */
#include "sound/FilterEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/Types.h"

namespace sound {

void FilterEffect::SetParametersRealTime(const float* values) noexcept {
  // Capping the frequency at 0.49 of the sample rate keeps w0 below pi, so sinw, which the peaking
  // alpha divides by, stays above zero.
  const double nyquistGuard = kSampleRate * 0.49;
  const double frequency = std::min<double>(values[0], nyquistGuard);
  const double w0 = 2 * std::numbers::pi * frequency / kSampleRate;
  const double cosw = std::cos(w0);
  const double sinw = std::sin(w0);
  double b0, b1, b2, a0, a1, a2;
  if (kind_ == Kind::Peaking) {
    const double octaves = values[1];
    const double gain = values[2];
    const double a = std::sqrt(gain);
    // Turns the bandwidth in octaves into alpha; a wider band gives a larger alpha.
    const double alpha = sinw * std::sinh(std::log(2.0) / 2 * octaves * w0 / sinw);
    b0 = 1 + alpha * a;
    b1 = -2 * cosw;
    b2 = 1 - alpha * a;
    a0 = 1 + alpha / a;
    a1 = -2 * cosw;
    a2 = 1 - alpha / a;
  } else {
    // alpha = sin(w0) / (2Q). A Q of 0.707 gives the flat Butterworth response, and a higher Q
    // gives a resonant peak at the cutoff.
    const double alpha = sinw / (2 * values[1]);
    if (kind_ == Kind::Lowpass) {
      b0 = (1 - cosw) / 2;
      b1 = 1 - cosw;
      b2 = (1 - cosw) / 2;
    } else {
      b0 = (1 + cosw) / 2;
      b1 = -(1 + cosw);
      b2 = (1 + cosw) / 2;
    }
    a0 = 1 + alpha;
    a1 = -2 * cosw;
    a2 = 1 - alpha;
  }
  // Dividing by a0 makes the leading feedback term 1, so the loop needs only these five
  // coefficients.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void FilterEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (int side = 0; side < 2; ++side) {
    // Each side is filtered over the whole block, using local copies of its state, before the next
    // side starts.
    double z1 = z1_[side], z2 = z2_[side];
    for (unsigned i = 0; i < frames; ++i) {
      const double x = stereo[2 * i + side];
      const double y = b0_ * x + z1;  // transposed direct form II
      z1 = b1_ * x - a1_ * y + z2;
      z2 = b2_ * x - a2_ * y;
      stereo[2 * i + side] = static_cast<float>(y);
    }
    // Keep denormals out of the state after silence.
    z1_[side] = std::abs(z1) < 1e-20 ? 0 : z1;
    z2_[side] = std::abs(z2) < 1e-20 ? 0 : z2;
  }
}

}  // namespace sound
