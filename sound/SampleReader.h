// A source of PCM frames for a voice: a decoder over sound bytes or a file.
// Used only by the stream decoder's thread once handed over.
#pragma once

#include <cstdint>

#include "sound/Types.h"

namespace sound {

class SampleReader {
 public:
  virtual ~SampleReader() = default;
  virtual int Channels() const = 0;
  virtual int SampleRate() const = 0;
  virtual std::int64_t Frames() const = 0;
  virtual SoundType Type() const = 0;
  virtual int BitsPerSample() const = 0;
  // Reads up to `frames` interleaved float frames; returns the count read,
  // 0 at the end, -1 on a decoding error.
  virtual std::int64_t Read(float* destination, std::int64_t frames) = 0;
  virtual bool Seek(std::int64_t frame) = 0;
  // Frees the decoder's state until the next read or seek, which resume at
  // the same frame. For readers that wait long between reads.
  virtual void Park() {}
};

}  // namespace sound
