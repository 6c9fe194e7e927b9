// Interleaved stereo float audio at the pack's rate.
#pragma once

#include <cstddef>
#include <vector>

namespace contentgen {

constexpr int kSampleRate = 44100;

struct StereoBuffer {
  std::vector<float> samples;  // L R L R ...
  size_t Frames() const { return samples.size() / 2; }
  void Resize(size_t frames) { samples.assign(frames * 2, 0.0f); }
};

}  // namespace contentgen
