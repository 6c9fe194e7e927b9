/*
 * Streams a mono or stereo wave to MP3 through Mp3Writer. The writer is opened with the wave's
 * channel count, rate and frame count together with the requested bitrate and rate, then receives
 * 4096-frame interleaved chunks, and Finish ends the file. Progress is reported after each chunk,
 * and any read or write failure returns false before Finish.
 */
#include "export/WaveTomp3.h"

#include <sndfile.h>

#include <memory>
#include <vector>

#include "export/Mp3Writer.h"

namespace exporting {
namespace {

constexpr sf_count_t kChunkFrames = 4096;

struct SndfileDeleter {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

bool WaveTomp3(const std::string& target, const std::string& wave, const EncodeTexts& texts,
               unsigned bitrateKbps, unsigned sampleRate, EncodeProgress* progress) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileDeleter> input(sf_open(wave.c_str(), SFM_READ, &info));
  // Waves with more than two channels, or without a positive rate, are refused before the writer
  // is opened.
  if (!input || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return false;
  Mp3Writer writer;
  if (!writer.Open(target, texts, bitrateKbps, sampleRate, info.channels, info.samplerate,
                   static_cast<std::uint64_t>(info.frames))) {
    return false;
  }
  std::vector<float> samples(static_cast<size_t>(kChunkFrames) * info.channels);
  uint64_t done = 0;
  const uint64_t total = static_cast<uint64_t>(info.frames);
  for (;;) {
    const sf_count_t frames = sf_readf_float(input.get(), samples.data(), kChunkFrames);
    if (frames <= 0) break;
    // Takes a count of frames, not samples: 4096 stereo frames are 8192 floats.
    if (!writer.Write(samples.data(), static_cast<std::size_t>(frames))) return false;
    done += static_cast<uint64_t>(frames);
    if (progress) progress->OnEncodeProgress(done, total);
  }
  // A read error ends the loop the same way as the end of the file, so it is checked here before
  // Finish.
  if (sf_error(input.get()) != SF_ERR_NO_ERROR) return false;
  return writer.Finish();
}

}  // namespace exporting
