// A sound: encoded bytes in memory (read in place, copied, or shared), a byte
// source that may still be filling, a file
// that is decoded as it plays, or a user PCM16 buffer for recording.
// Each playback decodes with its own reader, so one sound may play on several
// channels and identical bytes may back many sounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/ByteSource.h"
#include "sound/Result.h"
#include "sound/SampleReader.h"
#include "sound/Types.h"

namespace sound {

class System;

class Sound {
 public:
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Stops the channels that play it and frees it; the pointer is dead and
  // caller-owned bytes (kModeOpenMemoryPoint) may be freed afterwards.
  Result release();
  Result getLength(unsigned* length, TimeUnit unit) const;
  Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits) const;
  Result getDefaults(float* frequency, float* volume, float* pan, int* priority) const;
  Result getMode(unsigned* mode) const;
  // User buffers only: the PCM bytes from `offset`, at most `length` bytes.
  // The buffer does not wrap, so the second part is always empty.
  Result lock(unsigned offset, unsigned length, void** part1, void** part2, unsigned* length1,
              unsigned* length2);
  Result unlock(void* part1, void* part2, unsigned length1, unsigned length2);

  bool IsUser() const { return user_ != nullptr; }

 private:
  friend class System;
  Sound(System* system, unsigned mode) : system_(system), mode_(mode) {}
  // A new reader positioned at the start (control side).
  Result OpenReader(std::unique_ptr<SampleReader>& out);

  System* system_;
  unsigned mode_;
  // Encoded source: exactly one of these.
  const std::uint8_t* pointBytes_ = nullptr;  // caller-owned
  std::size_t pointSize_ = 0;
  SharedBytes sharedBytes_;                   // copied or shared
  std::shared_ptr<ByteSource> source_;        // possibly still arriving
  std::string path_;
  std::unique_ptr<SampleReader> spareReader_;  // the probe's reader, used by the first playback
  // Facts from the probe.
  int channels_ = 0;
  std::int64_t frames_ = 0;
  SoundType type_ = SoundType::Unknown;
  int bits_ = 16;
  // User buffer (PCM16, interleaved).
  std::shared_ptr<std::vector<std::int16_t>> user_;
};

}  // namespace sound
