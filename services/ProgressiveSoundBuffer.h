// A deciphered sound package that is still arriving. The fetcher places
// 4096-byte chunks as they come (the package's last 12288 bytes first, so a
// decoder can find the stream's end at once); a reader on another thread
// reads any range and waits until the chunks covering it are in place.
// Readers must not be the audio thread: ReadAt blocks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class ProgressiveSoundBuffer {
 public:
  explicit ProgressiveSoundBuffer(size_t totalBytes);

  size_t size() const { return size_; }

  // Deciphers nothing: `plain` is the deciphered chunk `index`.
  void PlaceChunk(size_t index, std::string_view plain);
  // No more chunks will come (cancel or transport failure): readers stop
  // waiting and get what is there.
  void Abandon();

  // Copies up to `count` bytes at `offset` into `out`, waiting up to
  // `timeout` for missing chunks. Returns the bytes copied (0 at the end, on
  // time-out or when abandoned with the range missing).
  size_t ReadAt(size_t offset, char* out, size_t count, std::chrono::milliseconds timeout);

  bool Complete() const;
  // A copy of the whole buffer once complete (for the cache and tests).
  std::string Snapshot() const;

 private:
  bool RangePlaced(size_t offset, size_t count) const;  // needs mutex_

  const size_t size_;
  mutable std::mutex mutex_;
  std::condition_variable placed_;
  std::string bytes_;
  std::vector<bool> chunkPlaced_;
  size_t chunksPlaced_ = 0;
  bool abandoned_ = false;
};

}  // namespace services
