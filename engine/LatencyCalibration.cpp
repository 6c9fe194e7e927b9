#include "engine/LatencyCalibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/TakeWavFile.h"

namespace engine {

namespace {

constexpr int kRate = 44100;
constexpr unsigned kClickFrames = kRate * 5 / 1000;
// Uneven spacings (ms from the pattern's start).
constexpr unsigned kClickStartsMs[] = {50, 190, 420, 560, 810, 900, 1080, 1230};
constexpr unsigned kPatternMs = 1300;
// Below this the best lag is noise, not the pattern.
constexpr double kMinSimilarity = 0.5;

ClickPattern BuildPattern() {
  ClickPattern pattern;
  pattern.samples.assign(static_cast<std::size_t>(kPatternMs) * kRate / 1000, 0.0f);
  pattern.clickLength = kClickFrames;
  std::uint32_t noise = 0x9e3779b9u;  // a fixed pattern: the same clicks every run
  for (unsigned startMs : kClickStartsMs) {
    const unsigned start = startMs * kRate / 1000;
    pattern.clickFrames.push_back(start);
    for (unsigned i = 0; i < kClickFrames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
      const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kClickFrames - 1));
      pattern.samples[start + i] = static_cast<float>(0.7 * window) * white;
    }
  }
  return pattern;
}

}  // namespace

const ClickPattern& CalibrationPattern() {
  static const ClickPattern pattern = BuildPattern();
  return pattern;
}

std::vector<std::uint8_t> PatternWavBytes(const ClickPattern& pattern) {
  const unsigned frames = static_cast<unsigned>(pattern.samples.size());
  const unsigned dataBytes = frames * 4;
  // A plain WAV header: the take header's short data size is for takes only.
  std::vector<std::uint8_t> bytes = TakeWavHeader(2, kRate, 16, dataBytes);
  const std::uint32_t size = dataBytes;
  for (int i = 0; i < 4; ++i) bytes[40 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  bytes.reserve(bytes.size() + dataBytes);
  for (float value : pattern.samples) {
    const auto sample = static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    for (int side = 0; side < 2; ++side) {
      bytes.push_back(static_cast<std::uint8_t>(sample & 0xff));
      bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
    }
  }
  return bytes;
}

std::optional<DelayEstimate> FindPatternDelay(const ClickPattern& pattern, const std::int16_t* recorded,
                                              unsigned frames, int channels, unsigned maxDelayFrames) {
  if (recorded == nullptr || channels <= 0 || pattern.clickFrames.empty()) return std::nullopt;
  const unsigned lastClickEnd = pattern.clickFrames.back() + pattern.clickLength;
  if (lastClickEnd > frames) return std::nullopt;
  const unsigned maxLag = std::min(maxDelayFrames, frames - lastClickEnd);

  std::vector<double> mono(frames);
  for (unsigned i = 0; i < frames; ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += recorded[static_cast<std::size_t>(i) * channels + c];
    mono[i] = sum / channels / 32768.0;
  }
  // Energy of the recording under any window, from running sums.
  std::vector<double> energy(static_cast<std::size_t>(frames) + 1, 0.0);
  for (unsigned i = 0; i < frames; ++i) energy[i + 1] = energy[i] + mono[i] * mono[i];
  double patternEnergy = 0;
  for (unsigned start : pattern.clickFrames)
    for (unsigned k = 0; k < pattern.clickLength; ++k) patternEnergy += pattern.samples[start + k] * pattern.samples[start + k];

  // The normalised correlation of the clicks with the recording at one lag.
  auto similarityAt = [&](unsigned lag) {
    double dot = 0;
    double heard = 0;
    for (unsigned start : pattern.clickFrames) {
      const float* p = pattern.samples.data() + start;
      const double* r = mono.data() + start + lag;
      for (unsigned k = 0; k < pattern.clickLength; ++k) dot += p[k] * r[k];
      heard += energy[start + lag + pattern.clickLength] - energy[start + lag];
    }
    return heard > 1e-12 ? dot / std::sqrt(patternEnergy * heard) : 0.0;
  };

  // Coarse: where the recording's energy lines up with the clicks', in steps
  // of a hop; then every lag around the best few candidates.
  constexpr unsigned kHop = 32;
  constexpr int kCandidates = 3;
  std::vector<std::pair<double, unsigned>> coarse;
  for (unsigned lag = 0; lag <= maxLag; lag += kHop) {
    double score = 0;
    double heard = 0;
    for (unsigned start : pattern.clickFrames) {
      const double inWindow = energy[start + lag + pattern.clickLength] - energy[start + lag];
      score += inWindow;
      // The energy just around the window: a click heard there is a near miss.
      const unsigned from = start + lag >= kHop ? start + lag - kHop : 0;
      const unsigned to = std::min(frames, start + lag + pattern.clickLength + kHop);
      heard += energy[to] - energy[from];
    }
    // Clicks fill the windows, silence surrounds them: the ratio and the level.
    coarse.emplace_back(heard > 1e-12 ? score / std::sqrt(heard * (energy[frames] + 1e-12)) : 0.0, lag);
  }
  const int keep = std::min<int>(kCandidates, static_cast<int>(coarse.size()));
  std::partial_sort(coarse.begin(), coarse.begin() + keep, coarse.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });

  std::optional<DelayEstimate> best;
  for (int candidate = 0; candidate < keep; ++candidate) {
    const unsigned centre = coarse[static_cast<std::size_t>(candidate)].second;
    const unsigned first = centre >= 2 * kHop ? centre - 2 * kHop : 0;
    const unsigned last = std::min(maxLag, centre + 2 * kHop);
    for (unsigned lag = first; lag <= last; ++lag) {
      const double similarity = similarityAt(lag);
      if (!best || similarity > best->similarity) best = DelayEstimate{lag * 1000.0 / kRate, similarity};
    }
  }
  if (!best || best->similarity < kMinSimilarity) return std::nullopt;
  return best;
}

int OffsetForDelay(double delayMs) {
  return std::clamp(static_cast<int>(-std::lround(delayMs)), -2000, 2000);
}

}  // namespace engine
