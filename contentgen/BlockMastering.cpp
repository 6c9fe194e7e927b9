/*
 * Measures and shapes rendered stereo blocks. MeasureLoudness feeds interleaved float frames to
 * libebur128. MasterBlock applies gain toward the target over repeated passes and runs a
 * look-ahead limiter whenever the predicted peak would pass a sample ceiling. ApplyEdgeFades ramps
 * both ends with a raised cosine. Samples are interleaved left and right, so frame i is samples 2i
 * and 2i+1.
 */
#include "contentgen/BlockMastering.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace contentgen {

namespace {

// Zero maps to -inf, which matches the report's default for silence.
double ToDb(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL; }
double FromDb(double db) { return std::pow(10.0, db / 20.0); }

void Scale(StereoBuffer& audio, double gain) {
  for (float& s : audio.samples) s = static_cast<float>(s * gain);
}

// Holds every sample under `ceiling` (linear): the gain needed per frame is
// spread over a 1.5 ms look-ahead and released over 60 ms.
void Limit(StereoBuffer& audio, double ceiling) {
  const size_t frames = audio.Frames();
  if (frames == 0) return;
  std::vector<float> need(frames, 1.0f);
  for (size_t i = 0; i < frames; ++i) {
    const double peak = std::max(std::fabs(audio.samples[2 * i]), std::fabs(audio.samples[2 * i + 1]));
    // This is the gain the frame needs on its own; for example, ceiling 0.5 and peak 0.8 give
    // 0.625.
    if (peak > ceiling) need[i] = static_cast<float>(ceiling / peak);
  }
  const size_t lookahead = static_cast<size_t>(0.0015 * kSampleRate);
  // Minimum over the look-ahead window (a plain sliding scan; blocks are short).
  std::vector<float> target(frames, 1.0f);
  for (size_t i = 0; i < frames; ++i) {
    if (need[i] >= 1.0f) continue;
    const size_t from = i >= lookahead ? i - lookahead : 0;
    // Each frame over the ceiling pulls the target down for itself and for the look-ahead frames
    // before it, so the gain starts falling before the peak arrives.
    for (size_t j = from; j <= i; ++j) target[j] = std::min(target[j], need[i]);
  }
  const double release = std::exp(-1.0 / (0.060 * kSampleRate));
  const double attack = std::exp(-1.0 / (0.0005 * kSampleRate));
  double gain = 1.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = target[i];
    // This is one-pole smoothing: the gain moves toward a lower target with the 0.5 ms attack
    // coefficient and recovers with the 60 ms release coefficient.
    gain = t < gain ? t + (gain - t) * attack : t + (gain - t) * release;
    // Clamping to the frame's own need holds the ceiling even where the attack has not yet reached
    // the target.
    const double g = std::min<double>(gain, need[i]);
    audio.samples[2 * i] = static_cast<float>(audio.samples[2 * i] * g);
    audio.samples[2 * i + 1] = static_cast<float>(audio.samples[2 * i + 1] * g);
  }
}

}  // namespace

double SamplePeak(const StereoBuffer& audio) {
  float peak = 0;
  for (float s : audio.samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

LoudnessReport MeasureLoudness(const StereoBuffer& audio, bool truePeak) {
  LoudnessReport report;
  const int mode = truePeak ? EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I;
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
      ebur128_init(2, kSampleRate, mode), [](ebur128_state* s) { ebur128_destroy(&s); });
  // A failed init or empty audio returns the -inf defaults.
  if (!state || audio.Frames() == 0) return report;
  ebur128_add_frames_float(state.get(), audio.samples.data(), audio.Frames());
  double lufs = 0;
  // When the library returns no value, integrated stays -inf.
  if (ebur128_loudness_global(state.get(), &lufs) == EBUR128_SUCCESS) report.integrated = lufs;
  if (!truePeak) {
    report.truePeak = ToDb(SamplePeak(audio));
    return report;
  }
  double peak = 0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    double p = 0;
    // The larger linear true peak of the two channels is kept and converted to dBTP below.
    if (ebur128_true_peak(state.get(), ch, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
  }
  report.truePeak = ToDb(peak);
  return report;
}

void ApplyEdgeFades(StereoBuffer& audio, double fadeMs) {
  const size_t frames = audio.Frames();
  // The fade length in frames is capped at half the block, so the in and out ramps never overlap.
  const size_t fade = std::min(frames / 2, static_cast<size_t>(fadeMs / 1000.0 * kSampleRate));
  for (size_t i = 0; i < fade; ++i) {
    // Raised cosine from 0 to 1.
    const float g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / fade));
    audio.samples[2 * i] *= g;
    audio.samples[2 * i + 1] *= g;
    // The same gain is mirrored from the last frame backward, which makes the tail fade out.
    const size_t j = frames - 1 - i;
    audio.samples[2 * j] *= g;
    audio.samples[2 * j + 1] *= g;
  }
}

LoudnessReport MasterBlock(StereoBuffer& audio, double targetLufs, double ceilingDbtp) {
  // Inter-sample peaks of music rarely pass the sample peak by 1 dB.
  const double sampleCeiling = ceilingDbtp - 1.0;
  LoudnessReport report = MeasureLoudness(audio, false);
  // The loop runs at most four passes, and a silent block with -inf loudness never enters it.
  for (int pass = 0; pass < 4 && std::isfinite(report.integrated); ++pass) {
    const double gainDb = targetLufs - report.integrated;
    if (std::fabs(gainDb) < 0.05 && report.truePeak <= sampleCeiling) break;
    Scale(audio, FromDb(gainDb));
    // Loudness and peak are predicted by adding the gain rather than measured. For example, -26
    // LUFS with a -8 dB peak becomes -20 and -2 after +6 dB, and -2 passes the default sample
    // ceiling of -2.5, so the limiter runs.
    report.integrated += gainDb;
    report.truePeak += gainDb;
    if (report.truePeak > sampleCeiling) {
      Limit(audio, FromDb(sampleCeiling));
      // Limiting lowers the loudness, so it is measured again and the next pass adds the
      // shortfall.
      report = MeasureLoudness(audio, false);
    }
  }
  return report;
}

}  // namespace contentgen
