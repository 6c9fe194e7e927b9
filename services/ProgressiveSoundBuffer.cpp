/*
 * Holds a sound package that arrives in ciphered chunks, in any order, and lets a reader wait for
 * the chunks it needs. The writer calls PlaceChunk for each deciphered chunk, or Abandon when no
 * more will come; either call wakes readers blocked in ReadAt. A single mutex guards the bytes,
 * the per-chunk flags and the counter, and Complete and Snapshot read them under the same lock.
 */
#include "services/ProgressiveSoundBuffer.h"

#include <algorithm>
#include <cstring>

#include "content/SoundPackageCipher.h"

namespace services {

// One flag per chunk, rounded up so a short last chunk gets its own flag; if kCipherChunk were
// 4096, 10000 bytes would give (10000 + 4095) / 4096 = 3 flags.
ProgressiveSoundBuffer::ProgressiveSoundBuffer(size_t totalBytes)
    : size_(totalBytes),
      bytes_(totalBytes, '\0'),
      chunkPlaced_((totalBytes + content::kCipherChunk - 1) / content::kCipherChunk, false) {}

// An index past the last chunk, or a chunk that would run past the end, is dropped without effect.
// Placing the same index again overwrites its bytes but adds nothing to the count.
void ProgressiveSoundBuffer::PlaceChunk(size_t index, std::string_view plain) {
  {
    std::lock_guard lock(mutex_);
    if (index >= chunkPlaced_.size()) return;
    const size_t offset = content::PlainOffsetOfChunk(index, size_);
    if (offset + plain.size() > size_) return;
    std::memcpy(bytes_.data() + offset, plain.data(), plain.size());
    if (!chunkPlaced_[index]) {
      chunkPlaced_[index] = true;
      ++chunksPlaced_;
    }
  }
  // Notified after the lock is released, so woken readers can take the mutex at once.
  placed_.notify_all();
}

void ProgressiveSoundBuffer::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  placed_.notify_all();
}

// Any chunk that overlaps [offset, offset + count) and is not yet placed makes the range
// incomplete.
bool ProgressiveSoundBuffer::RangePlaced(size_t offset, size_t count) const {
  // Map plain offsets back to chunk indexes: walk the chunks, which is cheap
  // (a preview package has at most a few hundred).
  const size_t end = offset + count;
  for (size_t i = 0; i < chunkPlaced_.size(); ++i) {
    const size_t start = content::PlainOffsetOfChunk(i, size_);
    const size_t stop = std::min(size_, start + content::kCipherChunk);
    if (stop > offset && start < end && !chunkPlaced_[i]) return false;
  }
  return true;
}

size_t ProgressiveSoundBuffer::ReadAt(size_t offset, char* out, size_t count, std::chrono::milliseconds timeout) {
  if (offset >= size_) return 0;
  // Clamped to the end of the buffer, so a read across the end waits only for the bytes that
  // exist.
  count = std::min(count, size_ - offset);
  std::unique_lock lock(mutex_);
  if (!placed_.wait_for(lock, timeout, [&] { return abandoned_ || RangePlaced(offset, count); })) return 0;
  // Checked again because Abandon also ends the wait, and the range may still be missing then.
  if (!RangePlaced(offset, count)) return 0;
  std::memcpy(out, bytes_.data() + offset, count);
  return count;
}

// Counts distinct chunks, so a buffer of zero bytes is complete from the start.
bool ProgressiveSoundBuffer::Complete() const {
  std::lock_guard lock(mutex_);
  return chunksPlaced_ == chunkPlaced_.size();
}

std::string ProgressiveSoundBuffer::Snapshot() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace services
