/*
 * Serves the sound system's reads from a buffer that is still being filled. The filling thread
 * gets a non-blocking read, and every other thread polls in short waits until bytes arrive, the
 * buffer completes or StopWaiting is called.
 */
#include "engine/ProgressiveByteSource.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {
// Short waits, so StopWaiting is noticed quickly.
constexpr std::chrono::milliseconds kWaitStep{20};
}  // namespace

ProgressiveByteSource::ProgressiveByteSource(std::shared_ptr<services::ProgressiveSoundBuffer> buffer,
                                             std::thread::id filler)
    : buffer_(std::move(buffer)), filler_(filler) {}

std::size_t ProgressiveByteSource::ReadAt(std::size_t offset, void* out, std::size_t count) {
  char* destination = static_cast<char*>(out);
  // The filler must never wait, because only it can place the bytes it would be waiting for.
  const bool mayWait = std::this_thread::get_id() != filler_;
  if (!mayWait) {
    // The filler gets the placed prefix of the range, piece by piece.
    constexpr std::size_t kPiece = 512;
    std::size_t done = 0;
    while (done < count) {
      const std::size_t piece = std::min(kPiece, count - done);
      const std::size_t got = buffer_->ReadAt(offset + done, destination + done, piece, std::chrono::milliseconds(0));
      done += got;
      // A short piece means the following bytes are not placed yet, so only the contiguous prefix
      // is returned. For example, asking for 1300 bytes with 700 placed gives 512 + 188 = 700.
      if (got < piece) break;
    }
    return done;
  }
  for (;;) {
    // The last-read decision is made before the read, so the final zero-timeout read still returns
    // whatever is present.
    const bool last = stopWaiting_.load(std::memory_order_acquire) || buffer_->Complete();
    const std::size_t got = buffer_->ReadAt(offset, destination, count, last ? std::chrono::milliseconds(0) : kWaitStep);
    if (got > 0 || last) return got;
  }
}

}  // namespace engine
