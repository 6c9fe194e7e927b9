/*
 * Encodes the render's wave into an MP3 on its own thread while the render is still writing it.
 * The export thread reports frame totals through FramesWritten under mutex_. Run waits on
 * changed_, opens the wave once the first frames exist, converts chunks of 16-bit stereo samples
 * to float and hands them to the writer. Finish marks the total complete and waits, polling the
 * run state, until Run posts Done or Failed. Abandon, called on cancel or from the destructor,
 * stops the thread and drops the writer.
 */
#include "export/ConcurrentMp3Encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "export/Mp3Writer.h"
#include "export/RenderSource.h"

namespace exporting {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = 2 * kChannels;
constexpr std::uint64_t kChunkFrames = 8192;
constexpr std::size_t kHeaderBytes = 4096;
constexpr int kWaveRate = 44100;

std::uint32_t U32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t U16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

bool ReadFully(int fd, unsigned char* out, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    // End of file or an error returns false; a short read continues from the advanced offset.
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

ConcurrentMp3Encoder::ConcurrentMp3Encoder(std::string target, std::string wavePath, EncodeTexts texts,
                                           unsigned bitrateKbps, unsigned sampleRate)
    : target_(std::move(target)),
      wavePath_(std::move(wavePath)),
      texts_(std::move(texts)),
      bitrate_(bitrateKbps),
      sampleRate_(sampleRate) {}

ConcurrentMp3Encoder::~ConcurrentMp3Encoder() { Abandon(); }

bool ConcurrentMp3Encoder::Start() {
  writer_ = std::make_unique<Mp3Writer>();
  if (!writer_->Open(target_, texts_, bitrate_, sampleRate_, kChannels, kWaveRate, 0)) {
    writer_.reset();
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ConcurrentMp3Encoder::FramesWritten(std::uint64_t frames) {
  std::lock_guard lock(mutex_);
  written_ = frames;
  // The notify is skipped while the encoder is busy encoding, because it rereads written_ under
  // the mutex before it waits again.
  if (waiting_) changed_.notify_all();
}

bool ConcurrentMp3Encoder::Finish(std::uint64_t frames, const std::atomic<int>& runState, EncodeProgress* progress) {
  if (!thread_.joinable()) return false;
  std::unique_lock lock(mutex_);
  written_ = frames;
  complete_ = true;
  changed_.notify_all();
  // The wait is limited to 50 ms because a cancel only changes the run state and does not notify
  // this condition.
  while (outcome_ == Outcome::Running) {
    const int state = runState.load();
    if (state == kRunCancelAsked || state == kRunCancelledOrFailed) {
      lock.unlock();
      Abandon();
      return false;
    }
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    if (progress != nullptr) {
      const std::uint64_t done = encoded_.load();
      // The mutex is released around the progress callback, so the encoder thread is never held up
      // by the dialog update.
      lock.unlock();
      progress->OnEncodeProgress(done, frames);
      lock.lock();
    }
  }
  const bool done = outcome_ == Outcome::Done;
  lock.unlock();
  thread_.join();
  return done;
}

void ConcurrentMp3Encoder::Abandon() {
  // The flag is set before the notify, and the notify is made under the mutex, so a Run that is
  // about to wait sees abandon_ in its predicate.
  abandon_.store(true);
  {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  writer_.reset();  // removes the unfinished file
  if (wave_ >= 0) close(wave_);
  wave_ = -1;
}

bool ConcurrentMp3Encoder::OpenWave() {
  wave_ = open(wavePath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (wave_ < 0) return false;
  // RIFF/WAVE chunks up to "data"; the sizes the writer fixes at the end are
  // not needed, the render says how many frames there are.
  std::vector<unsigned char> header(kHeaderBytes);
  const ssize_t got = pread(wave_, header.data(), header.size(), 0);
  if (got < 12 || std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0)
    return false;
  bool pcm16Stereo = false;
  // Chunks are walked from byte 12: a 16-byte "fmt " chunk at 12 moves on to 12 + 8 + 16 = 36, and
  // a "data" chunk there gives dataOffset_ 44; odd sizes are padded by one byte.
  for (std::size_t at = 12; at + 8 <= static_cast<std::size_t>(got);) {
    const std::uint32_t size = U32(header.data() + at + 4);
    if (std::memcmp(header.data() + at, "fmt ", 4) == 0 && at + 8 + 16 <= static_cast<std::size_t>(got)) {
      const unsigned char* fmt = header.data() + at + 8;
      // Only 16-bit stereo at 44100 Hz with either accepted format tag passes, because EncodeUpTo
      // reads exactly that layout.
      pcm16Stereo = (U16(fmt) == 1 || U16(fmt) == 0xFFFE) && U16(fmt + 2) == kChannels &&
                    U32(fmt + 4) == static_cast<std::uint32_t>(kWaveRate) && U16(fmt + 14) == 16;
    } else if (std::memcmp(header.data() + at, "data", 4) == 0) {
      dataOffset_ = at + 8;
      // A "data" chunk met before any matching "fmt " chunk returns false.
      return pcm16Stereo;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

bool ConcurrentMp3Encoder::EncodeUpTo(std::uint64_t frames) {
  std::vector<unsigned char> bytes(kChunkFrames * kBytesPerFrame);
  std::vector<float> samples(kChunkFrames * kChannels);
  std::uint64_t done = encoded_.load();
  while (done < frames && !abandon_.load()) {
    const std::uint64_t count = std::min(kChunkFrames, frames - done);
    // Frame n starts at dataOffset_ + 4n; for 20000 frames the reads are 8192, 8192 and 3616
    // frames.
    if (!ReadFully(wave_, bytes.data(), count * kBytesPerFrame, dataOffset_ + done * kBytesPerFrame)) return false;
    for (std::uint64_t i = 0; i < count * kChannels; ++i)
      samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(bytes.data() + 2 * i))) / 32768.0f;
    if (!writer_->Write(samples.data(), count)) return false;
    done += count;
    encoded_.store(done);
  }
  return true;
}

void ConcurrentMp3Encoder::Run() {
  bool ok = true;
  for (;;) {
    std::uint64_t available = 0;
    bool complete = false;
    {
      std::unique_lock lock(mutex_);
      waiting_ = true;
      changed_.wait(lock, [&] { return written_ > encoded_.load() || complete_ || abandon_.load(); });
      waiting_ = false;
      available = written_;
      complete = complete_;
    }
    if (abandon_.load()) return;
    // The wave is opened only once frames exist, when its header is already on disk; a header that
    // fails the check fails the encode.
    if (wave_ < 0 && available > 0 && !OpenWave()) ok = false;
    if (ok && available > encoded_.load()) ok = EncodeUpTo(available);
    // The loop ends on failure, or once the render is complete and every written frame is encoded.
    if (!ok || (complete && encoded_.load() >= available)) break;
  }
  // An abandoned encode publishes no outcome and leaves the unfinished writer for Abandon to
  // discard.
  if (abandon_.load()) return;
  ok = ok && writer_->Finish();
  std::lock_guard lock(mutex_);
  outcome_ = ok ? Outcome::Done : Outcome::Failed;
  changed_.notify_all();
}

}  // namespace exporting
