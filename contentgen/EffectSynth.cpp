/*
 * Synthesises the named effect sounds one sample at a time from a seed. Each frame computes a mono
 * value and a pan position for one of the seven shapes, then spreads the value over left and right
 * with an equal-power law. An unknown name, or a length shorter than one frame, gives an empty
 * buffer.
 */
#include "contentgen/EffectSynth.h"

#include <cmath>
#include <random>

namespace contentgen {

const std::vector<std::string>& SynthEffectNames() {
  static const std::vector<std::string> names = {"sweepup", "sweepdown", "whoosh",   "laser",
                                                 "click",   "beep",      "heartbeat"};
  return names;
}

StereoBuffer SynthesiseEffect(const std::string& name, double seconds, uint32_t seed) {
  StereoBuffer out;
  // The conversion truncates, so any length shorter than one frame gives zero frames.
  const size_t frames = static_cast<size_t>(seconds * kSampleRate);
  bool known = false;
  for (const auto& n : SynthEffectNames()) known = known || n == name;
  if (!known || frames == 0) return out;
  out.Resize(frames);
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  double phase = 0;
  float lowpass = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double x = t / seconds;  // 0..1 through the sound
    double value = 0;
    double pan = 0.5;
    if (name == "sweepup" || name == "sweepdown") {
      // Exponential glide: up runs from 200 Hz to 4000 Hz, down from 4000 Hz to 200 Hz. The phase
      // is accumulated rather than computed from t, so the wave stays continuous while the
      // frequency changes.
      const double f = name == "sweepup" ? 200.0 * std::pow(20.0, x) : 4000.0 * std::pow(0.05, x);
      phase += 2 * M_PI * f / kSampleRate;
      // The half-sine envelope starts and ends at zero, so the sweep has no click at either end.
      value = 0.5 * std::sin(phase) * std::sin(M_PI * x);
      pan = name == "sweepup" ? x : 1 - x;
    } else if (name == "whoosh") {
      // Noise through a moving one-pole low-pass: opens, then closes.
      const double cutoff = 0.02 + 0.5 * std::sin(M_PI * x);
      // The coefficient runs from 0.02 at the ends to 0.52 in the middle; a larger coefficient
      // lets more of the noise through.
      lowpass += static_cast<float>(cutoff) * (noise(rng) - lowpass);
      value = lowpass * 2.0 * std::sin(M_PI * x);
      pan = x;
    } else if (name == "laser") {
      // Repeats every 0.25 s: a square wave dropping from 2500 Hz to 250 Hz, fading linearly
      // within each repeat.
      const double local = std::fmod(t, 0.25) / 0.25;
      const double f = 2500.0 * std::pow(0.1, local);
      phase += 2 * M_PI * f / kSampleRate;
      value = 0.4 * (std::sin(phase) > 0 ? 1.0 : -1.0) * (1 - local);
    } else if (name == "click") {
      const double local = std::fmod(t, 0.5);
      // Every 0.5 s, a 4 ms burst of 2 kHz that decays linearly to zero.
      value = local < 0.004 ? std::sin(2 * M_PI * 2000 * local) * (1 - local / 0.004) : 0.0;
    } else if (name == "beep") {
      const double local = std::fmod(t, 1.0);
      // For 0.3 s of each second, plays 880 Hz with a 5 ms fade-in (local * 200 reaches 1 at 0.005
      // s) and a fade-out over the last 10 ms.
      value = local < 0.3 ? 0.4 * std::sin(2 * M_PI * 880 * t) * std::min(1.0, (0.3 - local) * 100) *
                                std::min(1.0, local * 200)
                          : 0.0;
    } else if (name == "heartbeat") {
      const double local = std::fmod(t, 0.9);
      auto thump = [&](double at) {
        const double d = local - at;
        return d >= 0 && d < 0.15 ? std::sin(2 * M_PI * 55 * d) * std::exp(-d * 30) : 0.0;
      };
      // Two 55 Hz thumps per 0.9 s cycle, at 0 s and 0.25 s, the second at 0.7 strength. Each
      // lasts 150 ms with an exponential decay.
      value = 0.8 * (thump(0.0) + 0.7 * thump(0.25));
    }
    // Equal-power pan scaled by 1.41, so a centred sound keeps about unit gain: sqrt(0.5) * 1.41 ≈
    // 0.997.
    out.samples[2 * i] = static_cast<float>(value * std::sqrt(1 - pan) * 1.41);
    out.samples[2 * i + 1] = static_cast<float>(value * std::sqrt(pan) * 1.41);
  }
  return out;
}

}  // namespace contentgen
