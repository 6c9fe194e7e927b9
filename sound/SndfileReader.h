// SampleReader over libsndfile: Ogg Vorbis, WAV, FLAC and MP3, from bytes in
// memory (read in place through virtual I/O) or from a file path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sound/ByteSource.h"
#include "sound/Result.h"
#include "sound/SampleReader.h"

typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace sound {

class SndfileReader final : public SampleReader {
 public:
  // The bytes must outlive the reader.
  static Result OpenMemory(const std::uint8_t* data, std::size_t size, std::unique_ptr<SndfileReader>& out);
  static Result OpenFile(const std::string& path, std::unique_ptr<SndfileReader>& out);
  // Bytes that may still be arriving; reads wait on the source.
  static Result OpenSource(std::shared_ptr<ByteSource> source, std::unique_ptr<SndfileReader>& out);
  ~SndfileReader() override;

  int Channels() const override { return channels_; }
  int SampleRate() const override { return sampleRate_; }
  std::int64_t Frames() const override { return frames_; }
  SoundType Type() const override { return type_; }
  int BitsPerSample() const override { return bits_; }
  std::int64_t Read(float* destination, std::int64_t frames) override;
  bool Seek(std::int64_t frame) override;
  // Closes the decoder; the next read opens the same bytes again and seeks
  // back (a few milliseconds for an Ogg stream).
  void Park() override;
  bool Parked() const { return file_ == nullptr; }

  struct MemoryView {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position;
  };
  struct SourceView {
    ByteSource* source;
    std::int64_t size;
    std::int64_t position;
  };

 private:
  SndfileReader() = default;
  // Opens a reader whose bytes, source or path is set, into `out`.
  static Result Finish(std::unique_ptr<SndfileReader> reader, std::unique_ptr<SndfileReader>& out);
  Result Adopt(SNDFILE* file, int format, int channels, int sampleRate, std::int64_t frames);
  // Opens the reader's bytes or file again (or the first time).
  SNDFILE* OpenAgain(SF_INFO& info);
  bool Resume(std::int64_t frame);

  SNDFILE* file_ = nullptr;
  MemoryView memory_{nullptr, 0, 0};
  std::shared_ptr<ByteSource> source_;
  SourceView sourceView_{nullptr, 0, 0};
  std::string path_;
  std::int64_t parkedAt_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
  std::int64_t frames_ = 0;
  SoundType type_ = SoundType::Unknown;
  int bits_ = 16;
};

}  // namespace sound
