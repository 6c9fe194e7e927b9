// Where a recording from the device input lies against the mix. The input's
// time stamps say when a stream's frames were taken, but through a sound
// server's plugin they lie a few ms off, by an amount that differs from one
// stream to the next. So the first lead taken on a stream is the reference,
// and a later recording on the same stream follows from it by counting:
// mix blocks on one side, input frames on the other. A dropped block on
// either side, or counts that part from the stamps by more than stamps
// wander (devices with clocks of their own drift apart), make the stamps
// the reference again.
#pragma once

#include <cstdint>
#include <optional>

namespace sound {

class InputLead {
 public:
  struct Recording {
    std::uint64_t markedBlock = 0;     // the mix block the recording began with
    unsigned blockFrames = 0;          // frames in a mix block
    std::int64_t firstFrame = 0;       // the stream frame it began with
    std::optional<double> fromStamps;  // its lead by the stamps, when they tell
    std::uint64_t underruns = 0;       // blocks dropped so far, output side
    std::uint64_t overruns = 0;        // and input side
  };

  explicit InputLead(double sampleRate) : sampleRate_(sampleRate) {}

  // Seconds from the recording's first frame being taken to its marked
  // block sounding; nothing while neither the stamps nor a reference tell.
  std::optional<double> Of(const Recording& recording);
  // A new stream: nothing counted before it holds.
  void Forget() { reference_.reset(); }
  // Times the stamps had to be taken again over a broken count.
  std::uint64_t Realignments() const { return realignments_; }

  // How far counts and stamps may part before the count is taken as broken:
  // a stream's stamps move by up to about 10 ms as it settles.
  static constexpr double kDriftSeconds = 0.015;

 private:
  double sampleRate_;
  std::optional<Recording> reference_;
  double referenceLead_ = 0;
  std::uint64_t realignments_ = 0;
};

}  // namespace sound
