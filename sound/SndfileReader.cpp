/*
 * Opens sound data through libsndfile from a byte range in memory, a ByteSource read by offset, or
 * a file path. Each factory fills the matching view or path and passes the reader to Finish, which
 * opens the decoder through OpenAgain and hands the reader out only when Adopt accepts its format.
 * OpenAgain rewinds the view on every open, so Park can close the decoder and a later Read or Seek
 * can reopen it and seek to the frame it needs. For Ogg data, the length given to libsndfile is
 * first cut back to drop trailing zero padding.
 */
#include "sound/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sound {
namespace {


// Length, seek and tell are the same for every view with a size and a position.
template <typename View>
sf_count_t ViewLength(void* user) {
  // The view's size is the length libsndfile sees; for padded Ogg data it is shorter than the
  // bytes.
  return static_cast<View*>(user)->size;
}

template <typename View>
sf_count_t ViewSeek(sf_count_t offset, int whence, void* user) {
  auto* view = static_cast<View*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = view->position;
  if (whence == SEEK_END) base = view->size;
  const sf_count_t target = base + offset;
  // Any whence other than SEEK_CUR or SEEK_END counts from 0. A target outside 0..size fails with
  // -1 and leaves the position as it was; seeking exactly to size is allowed.
  if (target < 0 || target > view->size) return -1;
  view->position = target;
  return target;
}

template <typename View>
sf_count_t ViewTell(void* user) {
  return static_cast<View*>(user)->position;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
  auto* view = static_cast<SndfileReader::MemoryView*>(user);
  const sf_count_t left = view->size - view->position;
  // Reads are clipped at size, so bytes past a trimmed Ogg end are never returned, and a read at
  // the end returns 0.
  const sf_count_t n = count < left ? count : left;
  if (n <= 0) return 0;
  std::memcpy(destination, view->data + view->position, static_cast<std::size_t>(n));
  view->position += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }  // sounds are read-only



sf_count_t SourceRead(void* destination, sf_count_t count, void* user) {
  auto* view = static_cast<SndfileReader::SourceView*>(user);
  const sf_count_t left = view->size - view->position;
  const sf_count_t n = count < left ? count : left;
  if (n <= 0) return 0;
  const std::size_t got = view->source->ReadAt(static_cast<std::size_t>(view->position), destination,
                                               static_cast<std::size_t>(n));
  // The position advances only by what ReadAt returned, so after a short read the next one
  // continues from there.
  view->position += static_cast<sf_count_t>(got);
  return static_cast<sf_count_t>(got);
}


SoundType TypeOf(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    // WAVEX and RF64 are WAV containers too, so all three report Wav.
    case SF_FORMAT_RF64: return SoundType::Wav;
    case SF_FORMAT_OGG: return SoundType::OggVorbis;
    case SF_FORMAT_FLAC: return SoundType::Flac;
    case SF_FORMAT_MPEG: return SoundType::Mp3;
    default: return SoundType::Unknown;
  }
}

int BitsOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    // Subtypes not listed here, compressed ones included, report 16 bits.
    default: return 16;
  }
}

// Sound packages are zero-padded to a multiple of 8 after the last Ogg page;
// libsndfile then cannot find the stream's end (and so its length). The true
// end is the end of the last page when only zeros follow it.
std::size_t OggDataEnd(const std::uint8_t* tail, std::size_t tailSize, std::size_t totalSize) {
  // An Ogg page header is 27 bytes; its byte 26 holds the segment count, and that many lacing
  // bytes follow, each holding one segment's length.
  constexpr std::size_t kPageHeader = 27;
  // A tail that does not end in zero has no padding to remove.
  if (tailSize < kPageHeader || tail[tailSize - 1] != 0) return totalSize;
  // The scan runs backward from the last offset where a whole header fits, so the first match is
  // the last page.
  for (std::size_t at = tailSize - kPageHeader + 1; at-- > 0;) {
    if (std::memcmp(tail + at, "OggS", 4) != 0) continue;
    const std::size_t segments = tail[at + 26];
    // A lacing table or page that runs past the tail leaves the full size in place.
    if (at + kPageHeader + segments > tailSize) return totalSize;
    std::size_t end = at + kPageHeader + segments;
    for (std::size_t i = 0; i < segments; ++i) end += tail[at + kPageHeader + i];
    if (end > tailSize) return totalSize;
    for (std::size_t i = end; i < tailSize; ++i)
      if (tail[i] != 0) return totalSize;
    // Example: in a 1000-byte tail, a page at 900 with two segments of 30 and 40 bytes ends at 900
    // + 27 + 2 + 70 = 999, so a 5000-byte total becomes 4999.
    return totalSize - (tailSize - end);
  }
  return totalSize;
}

constexpr std::size_t kOggTailScan = 65536;  // larger than any Ogg page

bool LooksLikeOgg(const std::uint8_t* head, std::size_t size) { return size >= 4 && std::memcmp(head, "OggS", 4) == 0; }

}  // namespace

Result SndfileReader::OpenMemory(const std::uint8_t* data, std::size_t size,
                                 std::unique_ptr<SndfileReader>& out) {
  // Null or empty data is refused before any reader is made.
  if (data == nullptr || size == 0) return Result::InvalidParam;
  std::unique_ptr<SndfileReader> reader(new SndfileReader());
  if (LooksLikeOgg(data, size)) {
    // Only the last kOggTailScan bytes, or all of them when the data is smaller, are searched for
    // the final page.
    const std::size_t scan = std::min(size, kOggTailScan);
    size = OggDataEnd(data + size - scan, scan, size);
  }
  reader->memory_ = MemoryView{data, static_cast<std::int64_t>(size), 0};
  return Finish(std::move(reader), out);
}

Result SndfileReader::OpenSource(std::shared_ptr<ByteSource> source, std::unique_ptr<SndfileReader>& out) {
  if (!source || source->Size() == 0) return Result::InvalidParam;
  std::unique_ptr<SndfileReader> reader(new SndfileReader());
  reader->source_ = std::move(source);
  std::size_t size = reader->source_->Size();
  std::uint8_t head[4] = {};
  // The tail is copied out because the source is read by offset; a short read of the head or of
  // the tail keeps the full size.
  if (reader->source_->ReadAt(0, head, sizeof head) == sizeof head && LooksLikeOgg(head, sizeof head)) {
    const std::size_t scan = std::min(size, kOggTailScan);
    std::vector<std::uint8_t> tail(scan);
    if (reader->source_->ReadAt(size - scan, tail.data(), scan) == scan) size = OggDataEnd(tail.data(), scan, size);
  }
  reader->sourceView_ = SourceView{reader->source_.get(), static_cast<std::int64_t>(size), 0};
  return Finish(std::move(reader), out);
}

Result SndfileReader::OpenFile(const std::string& path, std::unique_ptr<SndfileReader>& out) {
  // Probing with fopen makes a missing file report FileNotFound rather than the Format that Finish
  // returns when sf_open fails.
  FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return Result::FileNotFound;
  std::fclose(probe);
  std::unique_ptr<SndfileReader> reader(new SndfileReader());
  reader->path_ = path;
  return Finish(std::move(reader), out);
}

Result SndfileReader::Finish(std::unique_ptr<SndfileReader> reader, std::unique_ptr<SndfileReader>& out) {
  SF_INFO info{};
  SNDFILE* file = reader->OpenAgain(info);
  if (file == nullptr) return Result::Format;
  // Adopt stores the handle even when it rejects the format, so the rejected reader's destructor
  // closes it; out is left unchanged on failure.
  const Result result = reader->Adopt(file, info.format, info.channels, info.samplerate, info.frames);
  if (result == Result::Ok) out = std::move(reader);
  return result;
}

Result SndfileReader::Adopt(SNDFILE* file, int format, int channels, int sampleRate, std::int64_t frames) {
  file_ = file;
  // The mixer takes mono or stereo at the mix rate; anything else is refused
  // rather than played at the wrong pitch.
  if (channels < 1 || channels > 2 || sampleRate != kSampleRate) return Result::Format;
  channels_ = channels;
  sampleRate_ = sampleRate;
  frames_ = frames;
  type_ = TypeOf(format);
  bits_ = BitsOf(format);
  return Result::Ok;
}

SNDFILE* SndfileReader::OpenAgain(SF_INFO& info) {
  // The callback tables are shared by all readers; each reader's state reaches them through the
  // user pointer, the address of its own view, which stays put because the reader lives behind a
  // unique_ptr.
  static SF_VIRTUAL_IO memoryIo = {ViewLength<MemoryView>, ViewSeek<MemoryView>, MemoryRead, MemoryWrite,
                                   ViewTell<MemoryView>};
  static SF_VIRTUAL_IO sourceIo = {ViewLength<SourceView>, ViewSeek<SourceView>, SourceRead, MemoryWrite,
                                   ViewTell<SourceView>};
  if (memory_.data != nullptr) {
    memory_.position = 0;
    return sf_open_virtual(&memoryIo, SFM_READ, &info, &memory_);
  }
  if (source_) {
    sourceView_.position = 0;
    return sf_open_virtual(&sourceIo, SFM_READ, &info, &sourceView_);
  }
  return sf_open(path_.c_str(), SFM_READ, &info);
}

void SndfileReader::Park() {
  if (file_ == nullptr) return;
  // The frame position is saved before closing; if sf_seek cannot report it, the reader resumes
  // from frame 0.
  const sf_count_t at = sf_seek(file_, 0, SEEK_CUR);
  parkedAt_ = at < 0 ? 0 : at;
  sf_close(file_);
  file_ = nullptr;
}

bool SndfileReader::Resume(std::int64_t frame) {
  SF_INFO info{};
  file_ = OpenAgain(info);
  if (file_ == nullptr) return false;
  // A fresh open already starts at frame 0; any other frame counts as resumed only if the decoder
  // lands on it exactly.
  return frame == 0 || sf_seek(file_, frame, SEEK_SET) == frame;
}

SndfileReader::~SndfileReader() {
  if (file_ != nullptr) sf_close(file_);
}

std::int64_t SndfileReader::Read(float* destination, std::int64_t frames) {
  // A parked reader reopens here at parkedAt_; if that fails, the read reports a decoding error.
  if (file_ == nullptr && !Resume(parkedAt_)) return -1;
  const sf_count_t n = sf_readf_float(file_, destination, frames);
  if (n < 0) return -1;
  // A count of zero means the end only when libsndfile records no error.
  if (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
  return n;
}

bool SndfileReader::Seek(std::int64_t frame) {
  // Seeking while parked reopens straight at the target and ignores parkedAt_.
  if (file_ == nullptr) return Resume(frame);
  return sf_seek(file_, frame, SEEK_SET) == frame;
}

}  // namespace sound
