// A recording source other than the sound device: the mixer asks it for
// every block while a recording runs on an output without a device input,
// or when it was chosen with System::setRecordInput. Test inputs (a file, a
// generator, the mix fed back late) and diagnostics plug in here.
//
// Threads: both calls run on the mixer thread and are real-time: no
// allocation, no lock, no I/O. Whatever the input needs is made in its
// constructor, and it must outlive its use by the system.
#pragma once

#include <cstdint>

namespace sound {

class RecordInput {
 public:
  virtual ~RecordInput() = default;
  // The recording starts with this block.
  virtual void BeginRealTime() noexcept {}
  // `frames` frames of `channels` samples into `out`. `mix` holds the same
  // frames of what the output plays (interleaved stereo, after the master
  // volume).
  virtual void ReadRealTime(const float* mix, std::int16_t* out, unsigned frames, int channels) noexcept = 0;
};

}  // namespace sound
