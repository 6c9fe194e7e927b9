// A look-ahead limiter that holds the true peak (the peak between samples
// as well as on them) of a stereo signal under a ceiling.
//
// Each frame's needed gain is the ceiling over the frame's true-peak estimate
// (4x oversampled); the applied gain is the minimum of the needed gain over
// the look-ahead window, recovering with a smooth release and averaged over
// the window, so it slides down before a peak instead of snapping and never
// exceeds what any frame in reach needs. Frames whose peaks are under the
// ceiling pass untouched once the release has recovered.
//
// Not real-time: the export thread runs it over a rendered file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace exporting {

class TruePeakLimiter {
 public:
  // `ceiling`: the highest true peak let through (linear).
  explicit TruePeakLimiter(float ceiling);

  // Pushes interleaved stereo frames and appends the frames that leave the
  // limiter to `out`; they trail the input by Latency() frames.
  void Process(const float* stereo, std::size_t frames, std::vector<float>& out);
  // After the last input: appends the frames still inside, so the output has
  // as many frames as the input.
  void Flush(std::vector<float>& out);

  static constexpr std::size_t Latency() { return kTaps + kLookAhead - 2; }

 private:
  static constexpr std::size_t kTaps = 8;         // per side of the interpolator
  static constexpr std::size_t kPhases = 4;       // oversampling of the detector
  static constexpr std::size_t kLookAhead = 256;  // frames (5.8 ms)
  static constexpr std::size_t kRing = 1024;      // > every delay above; power of two
  static constexpr std::size_t kPrimeFrames = kLookAhead;  // silence before the signal

  void PushFrame(float left, float right, std::vector<float>& out);
  float TruePeakAt(std::int64_t frame) const;
  float& X(std::int64_t frame, int channel) { return x_[(static_cast<std::size_t>(frame) & (kRing - 1)) * 2 + channel]; }
  float XAt(std::int64_t frame, int channel) const;

  float ceiling_;
  float releaseCoefficient_;
  // Interpolation taps per phase (phase 0 is the sample itself).
  float taps_[kPhases][2 * kTaps] = {};
  std::vector<float> x_;        // input frames, ring
  std::vector<float> needed_;   // needed gain per frame, ring
  std::vector<double> smooth_;  // released minimum gain per frame, ring
  std::deque<std::int64_t> minimum_;  // frames whose needed gain may be a window's minimum
  std::int64_t pushed_ = 0;     // input frames pushed (real and flush)
  std::int64_t realFrames_ = -1;  // set by Flush
  std::int64_t emitted_ = 0;
  double released_ = 1.0;
  double windowSum_ = static_cast<double>(kLookAhead);  // the smoothed gains before frame 0 count as 1
};

}  // namespace exporting
