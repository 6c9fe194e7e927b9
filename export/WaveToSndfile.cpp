/*
 * Copies a rendered wave into Ogg Vorbis or FLAC through libsndfile, writing to a temporary file
 * beside the target that replaces the target only after every chunk is written and the output
 * closes without error. WaveToOgg and WaveToFlac only choose the format and, for Ogg, the quality,
 * and Encode does the shared work. Every failure returns before Commit, so TemporaryTarget's
 * destructor deletes the partial file.
 */
#include "export/WaveToSndfile.h"

#include <sndfile.h>

#include <memory>
#include <vector>

#include "export/TemporaryTarget.h"

namespace exporting {
namespace {

constexpr sf_count_t kChunkFrames = 4096;

struct SndfileDeleter {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileDeleter>;

bool SetStrings(SNDFILE* file, const EncodeTexts& texts) {
  // Empty texts are skipped rather than written as empty strings, and a refused string fails the
  // whole encode.
  const std::pair<int, const std::string*> strings[] = {
      {SF_STR_TITLE, &texts.title},
      {SF_STR_ARTIST, &texts.userId},
      {SF_STR_COMMENT, &texts.address},
      {SF_STR_SOFTWARE, &texts.product},
  };
  for (const auto& [kind, value] : strings) {
    if (!value->empty() && sf_set_string(file, kind, value->c_str()) != 0) return false;
  }
  return true;
}

bool Encode(const std::string& target, const std::string& wave, const EncodeTexts& texts,
            int format, const double* vorbisQuality, EncodeProgress* progress) {
  SF_INFO info{};
  Sndfile input(sf_open(wave.c_str(), SFM_READ, &info));
  if (!input || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return false;

  TemporaryTarget temporary(target);
  if (!temporary.Create()) return false;
  SF_INFO outInfo{};
  outInfo.samplerate = info.samplerate;
  outInfo.channels = info.channels;
  outInfo.format = format;
  // Rejects a rate, channel count and format that libsndfile cannot write before any output file
  // is opened.
  if (!sf_format_check(&outInfo)) return false;
  {
    Sndfile output(sf_open(temporary.Path().c_str(), SFM_WRITE, &outInfo));
    if (!output) return false;
    // The quality is set right after opening, before any samples are written.
    if (vorbisQuality) {
      double quality = *vorbisQuality;
      if (sf_command(output.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality)) !=
          SF_TRUE) {
        return false;
      }
    }
    if (!SetStrings(output.get(), texts)) return false;

    // One chunk of interleaved frames: 4096 frames of stereo is 8192 floats.
    std::vector<float> samples(static_cast<size_t>(kChunkFrames) * info.channels);
    const uint64_t total = static_cast<uint64_t>(info.frames);
    uint64_t done = 0;
    for (;;) {
      sf_count_t frames = sf_readf_float(input.get(), samples.data(), kChunkFrames);
      // Zero means end of file; read errors are told apart from it after the loop by sf_error.
      if (frames <= 0) break;
      if (sf_writef_float(output.get(), samples.data(), frames) != frames) return false;
      done += static_cast<uint64_t>(frames);
      if (progress) progress->OnEncodeProgress(done, total);
    }
    if (sf_error(input.get()) != SF_ERR_NO_ERROR) return false;
    // Released so that sf_close's result can be checked here, since the deleter discards it; a
    // close that fails to finish the file must fail the export instead of committing it.
    SNDFILE* raw = output.release();
    if (sf_close(raw) != 0) return false;
  }
  // Runs after the output's scope ends, so the file is already closed when it is renamed onto the
  // target.
  return temporary.Commit();
}

}  // namespace

bool WaveToOgg(const std::string& target, const std::string& wave, const EncodeTexts& texts,
               double quality, EncodeProgress* progress) {
  // Written as a negated range test so that NaN is refused too.
  if (!(quality >= 0.0 && quality <= 1.0)) return false;
  return Encode(target, wave, texts, SF_FORMAT_OGG | SF_FORMAT_VORBIS, &quality, progress);
}

bool WaveToFlac(const std::string& target, const std::string& wave, const EncodeTexts& texts,
                EncodeProgress* progress) {
  return Encode(target, wave, texts, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, nullptr, progress);
}

}  // namespace exporting
