// Encoded sound bytes that may still be arriving (a preview that starts
// before its download has finished). Readers ask for a range and may wait for
// it: the sound system reads a source only on the thread that creates the
// stream and on its decoder workers, never on the mixer thread.
#pragma once

#include <cstddef>

namespace sound {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The final size in bytes, known from the start.
  virtual std::size_t Size() const = 0;
  // Copies up to `count` bytes at `offset`; may block until they are there.
  // Returns the count copied; fewer than asked only at the end or when the
  // bytes will never come (the sound then ends there).
  virtual std::size_t ReadAt(std::size_t offset, void* out, std::size_t count) = 0;
};

}  // namespace sound
