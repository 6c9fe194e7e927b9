#include "export/WaveTomp3.h"

#include <lame/lame.h>
#include <sndfile.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "export/TemporaryTarget.h"
#include "platform/Text.h"

namespace exporting {
namespace {

constexpr sf_count_t kChunkFrames = 4096;

struct LameDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
struct SndfileDeleter {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct FileDeleter {
  void operator()(FILE* file) const { std::fclose(file); }
};

// ID3v2 text frames as UTF-16 with a byte order mark, so song titles in any
// script survive (LAME's plain setters take Latin-1 only).
std::vector<unsigned short> Utf16WithBom(const std::string& text) {
  std::vector<unsigned short> units{0xFEFF};
  for (char16_t unit : platform::Utf8ToUtf16(text)) units.push_back(unit);
  units.push_back(0);
  return units;
}

bool SetTextFrame(lame_global_flags* lame, const char* frame, const std::string& value) {
  if (value.empty()) return true;
  return id3tag_set_fieldvalue_utf16(lame, Utf16WithBom(std::string(frame) + "=" + value).data()) == 0;
}

bool SetTags(lame_global_flags* lame, const EncodeTexts& texts) {
  id3tag_init(lame);
  id3tag_v2_only(lame);
  if (!SetTextFrame(lame, "TIT2", texts.title) || !SetTextFrame(lame, "TPE1", texts.userId) ||
      !SetTextFrame(lame, "TSSE", texts.product)) {
    return false;
  }
  if (!texts.address.empty()) {
    std::vector<unsigned short> emptyDescription = Utf16WithBom("");
    if (id3tag_set_comment_utf16(lame, "eng", emptyDescription.data(),
                                 Utf16WithBom(texts.address).data()) != 0) {
      return false;
    }
  }
  return true;
}

bool WriteAll(FILE* file, const unsigned char* bytes, size_t size) {
  return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

}  // namespace

bool WaveTomp3(const std::string& target, const std::string& wave, const EncodeTexts& texts,
               unsigned bitrateKbps, unsigned sampleRate, EncodeProgress* progress) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileDeleter> input(sf_open(wave.c_str(), SFM_READ, &info));
  if (!input || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return false;

  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) return false;
  lame_set_num_channels(lame.get(), info.channels);
  lame_set_in_samplerate(lame.get(), info.samplerate);
  lame_set_out_samplerate(lame.get(), static_cast<int>(sampleRate));
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_brate(lame.get(), static_cast<int>(bitrateKbps));
  lame_set_mode(lame.get(), info.channels == 2 ? JOINT_STEREO : MONO);
  lame_set_num_samples(lame.get(), static_cast<unsigned long>(info.frames));
  // The tag is written by hand first, so the info frame's place is known.
  lame_set_write_id3tag_automatic(lame.get(), 0);
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (!SetTags(lame.get(), texts) || lame_init_params(lame.get()) < 0) return false;
  // LAME silently picks the nearest legal bitrate; an unsupported one is an error here.
  if (lame_get_brate(lame.get()) != static_cast<int>(bitrateKbps) ||
      lame_get_out_samplerate(lame.get()) != static_cast<int>(sampleRate)) {
    return false;
  }

  TemporaryTarget temporary(target);
  if (!temporary.Create()) return false;
  std::unique_ptr<FILE, FileDeleter> output(std::fopen(temporary.Path().c_str(), "wb"));
  if (!output) return false;

  std::vector<unsigned char> bytes(16384);
  size_t tagSize = lame_get_id3v2_tag(lame.get(), bytes.data(), bytes.size());
  if (tagSize > bytes.size()) {
    bytes.resize(tagSize);
    tagSize = lame_get_id3v2_tag(lame.get(), bytes.data(), bytes.size());
  }
  if (!WriteAll(output.get(), bytes.data(), tagSize)) return false;
  const long infoFrameOffset = std::ftell(output.get());

  std::vector<float> samples(static_cast<size_t>(kChunkFrames) * info.channels);
  std::vector<float> left(kChunkFrames), right(kChunkFrames);
  bytes.resize(static_cast<size_t>(1.25 * kChunkFrames + 7200));
  uint64_t done = 0;
  const uint64_t total = static_cast<uint64_t>(info.frames);
  for (;;) {
    sf_count_t frames = sf_readf_float(input.get(), samples.data(), kChunkFrames);
    if (frames <= 0) break;
    for (sf_count_t i = 0; i < frames; ++i) {
      left[i] = samples[i * info.channels];
      right[i] = samples[i * info.channels + (info.channels - 1)];
    }
    int encoded = lame_encode_buffer_ieee_float(lame.get(), left.data(), right.data(),
                                                static_cast<int>(frames), bytes.data(),
                                                static_cast<int>(bytes.size()));
    if (encoded < 0 || !WriteAll(output.get(), bytes.data(), static_cast<size_t>(encoded))) {
      return false;
    }
    done += static_cast<uint64_t>(frames);
    if (progress) progress->OnEncodeProgress(done, total);
  }
  if (sf_error(input.get()) != SF_ERR_NO_ERROR) return false;
  int flushed = lame_encode_flush(lame.get(), bytes.data(), static_cast<int>(bytes.size()));
  if (flushed < 0 || !WriteAll(output.get(), bytes.data(), static_cast<size_t>(flushed))) {
    return false;
  }

  // The info frame carries the frame count and encoder delay; it replaces the
  // placeholder LAME left as the first frame.
  std::vector<unsigned char> infoFrame(8192);
  size_t infoSize = lame_get_lametag_frame(lame.get(), infoFrame.data(), infoFrame.size());
  if (infoSize > 0 && infoSize <= infoFrame.size()) {
    if (std::fseek(output.get(), infoFrameOffset, SEEK_SET) != 0 ||
        !WriteAll(output.get(), infoFrame.data(), infoSize)) {
      return false;
    }
  }
  if (std::fflush(output.get()) != 0) return false;
  FILE* raw = output.release();
  if (std::fclose(raw) != 0) return false;
  return temporary.Commit();
}

}  // namespace exporting
