/*
 * Owns one libsndfile handle: Open replaces any earlier file with a new WAV at the mix's rate and
 * channel count, Write appends interleaved float frames, and Close, which the destructor also
 * runs, releases the handle.
 */
#include "sound/WavFileWriter.h"

#include <sndfile.h>

#include "sound/Types.h"

namespace sound {

WavFileWriter::~WavFileWriter() { Close(); }

Result WavFileWriter::Open(const std::string& path, SoundFormat format) {
  Close();
  if (path.empty()) return Result::InvalidParam;
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = kMixChannels;
  info.format = SF_FORMAT_WAV | (format == SoundFormat::Float ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) return Result::OutputInit;
  if (format != SoundFormat::Float) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return Result::Ok;
}

Result WavFileWriter::Write(const float* stereo, unsigned frames) {
  if (file_ == nullptr) return Result::NotInitialized;
  // A short write, with fewer frames written than asked, also returns OutputInit.
  return sf_writef_float(file_, stereo, frames) == static_cast<sf_count_t>(frames) ? Result::Ok : Result::OutputInit;
}

void WavFileWriter::Close() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
}

}  // namespace sound
