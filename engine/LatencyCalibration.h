// Measuring the recording round trip: a pattern of short clicks is played
// while recording, and the clicks are found again in the recording by
// cross-correlation. The lag is how late the input hears the output (output
// latency + input latency); the recording offset that lines takes up is its
// negative.
//
// The clicks are bursts of noise (a sharp correlation peak, no pitch to lock
// onto a wrong period) at uneven spacings (no lag that aligns a click with
// its neighbour).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct ClickPattern {
  std::vector<float> samples;        // mono, 44.1 kHz
  std::vector<unsigned> clickFrames;  // where each click begins
  unsigned clickLength = 0;           // frames
};

// About 1.3 s: eight clicks of 5 ms.
const ClickPattern& CalibrationPattern();
// The pattern as a 16-bit stereo WAV file, for the sound system to play.
std::vector<std::uint8_t> PatternWavBytes(const ClickPattern& pattern);

struct DelayEstimate {
  double delayMs = 0;      // how late the recording holds the pattern
  double similarity = 0;   // normalised correlation at that lag, 0..1
};

// The lag in [0, maxDelayFrames] at which the recording matches the pattern
// best. Nothing when no lag matches well (the input heard no clicks).
std::optional<DelayEstimate> FindPatternDelay(const ClickPattern& pattern, const std::int16_t* recorded,
                                              unsigned frames, int channels, unsigned maxDelayFrames);

// The recording offset for a measured round trip: its negative, rounded to
// whole ms, within the offset's range of -2000..2000.
int OffsetForDelay(double delayMs);

}  // namespace engine
