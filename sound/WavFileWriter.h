// Writes the mix to a 16-bit PCM WAV file (44.1 kHz stereo) through
// libsndfile, clipping instead of wrapping on overload.
#pragma once

#include <string>

#include "sound/Result.h"

typedef struct sf_private_tag SNDFILE;

namespace sound {

class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  Result Open(const std::string& path);
  Result Write(const float* stereo, unsigned frames);
  void Close();

 private:
  SNDFILE* file_ = nullptr;
};

}  // namespace sound
