/*
 * Encodes float audio to a constant-bitrate MP3 through LAME, writing to a temporary file. Open
 * sets up the encoder, writes the ID3v2 tag by hand and notes where the audio starts. Write splits
 * interleaved frames into left and right buffers, chunk by chunk. Finish flushes the encoder,
 * writes the info frame over the first frame at the noted offset, closes the file and commits it.
 * Calls run Open, then Write any number of times, then Finish. A false result leaves the target
 * uncommitted.
 */
#include "export/Mp3Writer.h"

#include <lame/lame.h>

#include <algorithm>

#include "platform/Text.h"

namespace exporting {
namespace {

constexpr std::size_t kChunkFrames = 4096;

// ID3v2 text frames as UTF-16 with a byte order mark, so song titles in any
// script survive (LAME's plain setters take Latin-1 only).
std::vector<unsigned short> Utf16WithBom(const std::string& text) {
  // The byte order mark comes first and a zero unit ends the text.
  std::vector<unsigned short> units{0xFEFF};
  for (char16_t unit : platform::Utf8ToUtf16(text)) units.push_back(unit);
  units.push_back(0);
  return units;
}

bool SetTextFrame(lame_global_flags* lame, const char* frame, const std::string& value) {
  if (value.empty()) return true;
  // Empty values are skipped, so no empty frame is written; the frame id and value are passed as
  // "ID=value".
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
    // The comment frame gets language eng and an empty description.
    if (id3tag_set_comment_utf16(lame, "eng", emptyDescription.data(), Utf16WithBom(texts.address).data()) != 0) {
      return false;
    }
  }
  return true;
}

bool WriteAll(FILE* file, const unsigned char* bytes, std::size_t size) {
  // A zero size counts as written, since a flush or tag can yield no bytes.
  return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

}  // namespace

void Mp3Writer::LameCloser::operator()(lame_global_struct* flags) const { lame_close(flags); }
void Mp3Writer::FileCloser::operator()(FILE* file) const { std::fclose(file); }

Mp3Writer::Mp3Writer() = default;
Mp3Writer::~Mp3Writer() {
  output_.reset();  // before the temporary file goes
  temporary_.reset();
}

bool Mp3Writer::Open(const std::string& target, const EncodeTexts& texts, unsigned bitrateKbps, unsigned outputRate,
                     int channels, int inputRate, std::uint64_t expectedFrames) {
  // Only mono and stereo are accepted; Write reads the channel count stored below.
  if (channels < 1 || channels > 2 || inputRate <= 0) return false;
  lame_.reset(lame_init());
  lame_global_flags* lame = lame_.get();
  if (lame == nullptr) return false;
  channels_ = channels;
  lame_set_num_channels(lame, channels);
  lame_set_in_samplerate(lame, inputRate);
  lame_set_out_samplerate(lame, static_cast<int>(outputRate));
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, static_cast<int>(bitrateKbps));
  lame_set_mode(lame, channels == 2 ? JOINT_STEREO : MONO);
  // The sample count is handed over only when the caller knows it.
  if (expectedFrames > 0) lame_set_num_samples(lame, static_cast<unsigned long>(expectedFrames));
  // The tag is written by hand first, so the info frame's place is known.
  lame_set_write_id3tag_automatic(lame, 0);
  // The info frame is requested even at constant bitrate; Finish writes it.
  lame_set_bWriteVbrTag(lame, 1);
  if (!SetTags(lame, texts) || lame_init_params(lame) < 0) return false;
  // LAME silently picks the nearest legal bitrate; an unsupported one is an error here.
  if (lame_get_brate(lame) != static_cast<int>(bitrateKbps) ||
      lame_get_out_samplerate(lame) != static_cast<int>(outputRate)) {
    return false;
  }

  temporary_ = std::make_unique<TemporaryTarget>(target);
  if (!temporary_->Create()) return false;
  output_.reset(std::fopen(temporary_->Path().c_str(), "wb"));
  if (!output_) return false;

  bytes_.resize(16384);
  // When the tag does not fit in 16384 bytes, the returned size grows the buffer and the tag is
  // fetched again.
  std::size_t tagSize = lame_get_id3v2_tag(lame, bytes_.data(), bytes_.size());
  if (tagSize > bytes_.size()) {
    bytes_.resize(tagSize);
    tagSize = lame_get_id3v2_tag(lame, bytes_.data(), bytes_.size());
  }
  if (!WriteAll(output_.get(), bytes_.data(), tagSize)) return false;
  // The first audio frame starts here, and that is where Finish writes the info frame.
  infoFrameOffset_ = std::ftell(output_.get());
  left_.resize(kChunkFrames);
  right_.resize(kChunkFrames);
  // LAME's worst-case output for n samples is 1.25*n + 7200 bytes; for 4096 that is 12320.
  bytes_.resize(static_cast<std::size_t>(1.25 * kChunkFrames + 7200));
  return true;
}

bool Mp3Writer::Write(const float* samples, std::size_t frames) {
  if (!output_) return false;
  while (frames > 0) {
    const std::size_t chunk = std::min(frames, kChunkFrames);
    for (std::size_t i = 0; i < chunk; ++i) {
      left_[i] = samples[i * static_cast<std::size_t>(channels_)];
      // For mono, channels_ - 1 is 0, so the right buffer copies the left; for stereo it reads the
      // second sample of each frame.
      right_[i] = samples[i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channels_ - 1)];
    }
    const int encoded = lame_encode_buffer_ieee_float(lame_.get(), left_.data(), right_.data(), static_cast<int>(chunk),
                                                      bytes_.data(), static_cast<int>(bytes_.size()));
    if (encoded < 0 || !WriteAll(output_.get(), bytes_.data(), static_cast<std::size_t>(encoded))) return false;
    samples += chunk * static_cast<std::size_t>(channels_);
    frames -= chunk;
  }
  return true;
}

bool Mp3Writer::Finish() {
  if (!output_) return false;
  const int flushed = lame_encode_flush(lame_.get(), bytes_.data(), static_cast<int>(bytes_.size()));
  if (flushed < 0 || !WriteAll(output_.get(), bytes_.data(), static_cast<std::size_t>(flushed))) return false;
  // The info frame carries the frame count and encoder delay; it replaces the
  // placeholder LAME left as the first frame.
  std::vector<unsigned char> infoFrame(8192);
  const std::size_t infoSize = lame_get_lametag_frame(lame_.get(), infoFrame.data(), infoFrame.size());
  // The info frame is written only when LAME gives one that fits the 8192-byte buffer.
  if (infoSize > 0 && infoSize <= infoFrame.size()) {
    if (std::fseek(output_.get(), infoFrameOffset_, SEEK_SET) != 0 ||
        !WriteAll(output_.get(), infoFrame.data(), infoSize)) {
      return false;
    }
  }
  if (std::fflush(output_.get()) != 0) return false;
  // Released before fclose, so the closer does not close it again; a failed close fails the
  // finish.
  FILE* raw = output_.release();
  if (std::fclose(raw) != 0) return false;
  // The temporary becomes the target only after every write and the close succeeded.
  return temporary_->Commit();
}

}  // namespace exporting
