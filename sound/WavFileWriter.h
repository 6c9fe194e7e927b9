// Writes the mix to a WAV file (44.1 kHz stereo) through libsndfile: 16-bit
// PCM, clipping instead of wrapping on overload, or 32-bit float, which keeps
// what passes full scale for a later gain stage.
#pragma once

#include <string>

#include "sound/Result.h"
#include "sound/Types.h"

typedef struct sf_private_tag SNDFILE;

namespace sound {

class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  Result Open(const std::string& path, SoundFormat format = SoundFormat::Pcm16);
  Result Write(const float* stereo, unsigned frames);
  void Close();

 private:
  SNDFILE* file_ = nullptr;
};

}  // namespace sound
