#include "export/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace exporting {
namespace {

constexpr double kReleaseSeconds = 0.08;
constexpr double kSampleRate = 44100.0;

}  // namespace

TruePeakLimiter::TruePeakLimiter(float ceiling)
    : ceiling_(ceiling),
      releaseCoefficient_(static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds * kSampleRate)))),
      x_(kRing * 2, 0.0f),
      needed_(kRing, 1.0f),
      smooth_(kRing, 1.0) {
  // Windowed sinc: tap k of phase p weighs x[n - 1 + k - kTaps + 1] for the
  // point p/4 of the way from x[n - 1] to x[n].
  for (std::size_t p = 1; p < kPhases; ++p) {
    double sum = 0.0;
    for (std::size_t k = 0; k < 2 * kTaps; ++k) {
      const double d = static_cast<double>(k) - static_cast<double>(kTaps - 1) -
                       static_cast<double>(p) / static_cast<double>(kPhases);
      const double sinc = d == 0.0 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
      const double window = 0.5 * (1.0 + std::cos(std::numbers::pi * d / static_cast<double>(kTaps)));
      taps_[p][k] = static_cast<float>(sinc * window);
      sum += sinc * window;
    }
    for (std::size_t k = 0; k < 2 * kTaps; ++k) taps_[p][k] = static_cast<float>(taps_[p][k] / sum);
  }
  // Silence ahead of the signal fills the averaging window, so the first
  // frames are held by the same rule as every other.
  std::vector<float> none;
  for (std::size_t k = 0; k < kPrimeFrames; ++k) PushFrame(0.0f, 0.0f, none);
}

float TruePeakLimiter::XAt(std::int64_t frame, int channel) const {
  if (frame < 0 || (realFrames_ >= 0 && frame >= realFrames_)) return 0.0f;
  return x_[(static_cast<std::size_t>(frame) & (kRing - 1)) * 2 + channel];
}

float TruePeakLimiter::TruePeakAt(std::int64_t frame) const {
  float peak = 0.0f;
  for (int c = 0; c < 2; ++c) {
    peak = std::max(peak, std::fabs(XAt(frame, c)));
    const std::int64_t first = frame - static_cast<std::int64_t>(kTaps);
    for (std::size_t p = 1; p < kPhases; ++p) {
      float value = 0.0f;
      for (std::size_t k = 0; k < 2 * kTaps; ++k) value += taps_[p][k] * XAt(first + static_cast<std::int64_t>(k), c);
      peak = std::max(peak, std::fabs(value));
    }
  }
  return peak;
}

void TruePeakLimiter::PushFrame(float left, float right, std::vector<float>& out) {
  const std::int64_t m = pushed_++;
  X(m, 0) = left;
  X(m, 1) = right;
  // The detector at frame j reads up to frame j + kTaps - 1.
  const std::int64_t j = m - static_cast<std::int64_t>(kTaps) + 1;
  if (j < 0) return;
  const float peak = TruePeakAt(j);
  needed_[static_cast<std::size_t>(j) & (kRing - 1)] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
  while (!minimum_.empty() && needed_[static_cast<std::size_t>(minimum_.back()) & (kRing - 1)] >=
                                  needed_[static_cast<std::size_t>(j) & (kRing - 1)]) {
    minimum_.pop_back();
  }
  minimum_.push_back(j);
  // Frame i's window of needed gains is [i, i + kLookAhead - 1].
  const std::int64_t i = j - static_cast<std::int64_t>(kLookAhead) + 1;
  if (i < 0) return;
  while (minimum_.front() < i) minimum_.pop_front();
  const double windowMinimum = needed_[static_cast<std::size_t>(minimum_.front()) & (kRing - 1)];
  released_ = std::min(windowMinimum, released_ + (1.0 - released_) * releaseCoefficient_);
  // Every smoothed gain in frame i's averaging window covers frame i, so the
  // average is never above frame i's own needed gain.
  const std::int64_t leaving = i - static_cast<std::int64_t>(kLookAhead);
  windowSum_ += released_ - smooth_[static_cast<std::size_t>(leaving) & (kRing - 1)];
  smooth_[static_cast<std::size_t>(i) & (kRing - 1)] = released_;
  if (i < static_cast<std::int64_t>(kPrimeFrames) || (realFrames_ >= 0 && i >= realFrames_)) return;
  const float gain = static_cast<float>(std::min(1.0, windowSum_ / static_cast<double>(kLookAhead)));
  out.push_back(XAt(i, 0) * gain);
  out.push_back(XAt(i, 1) * gain);
  ++emitted_;
}

void TruePeakLimiter::Process(const float* stereo, std::size_t frames, std::vector<float>& out) {
  for (std::size_t f = 0; f < frames; ++f) PushFrame(stereo[2 * f], stereo[2 * f + 1], out);
}

void TruePeakLimiter::Flush(std::vector<float>& out) {
  realFrames_ = pushed_;
  while (emitted_ < realFrames_ - static_cast<std::int64_t>(kPrimeFrames)) PushFrame(0.0f, 0.0f, out);
}

}  // namespace exporting
