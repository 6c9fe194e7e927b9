// The preview's sound bytes as the sound system reads them: a package that
// may still be arriving (services::ProgressiveSoundBuffer). Reads on the
// sound system's decoder workers wait for missing ranges; reads on the thread
// that fills the buffer never wait (it cannot fill while it waits), so a
// header that is not in yet makes the open fail at once and the caller opens
// again once the package is complete.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "services/ProgressiveSoundBuffer.h"
#include "sound/ByteSource.h"

namespace engine {

class ProgressiveByteSource final : public sound::ByteSource {
 public:
  // `filler`: the thread that places the chunks (the preview thread).
  ProgressiveByteSource(std::shared_ptr<services::ProgressiveSoundBuffer> buffer, std::thread::id filler);

  std::size_t Size() const override { return buffer_->size(); }
  std::size_t ReadAt(std::size_t offset, void* out, std::size_t count) override;

  // No more bytes will come (fetch ended, or the preview stops): readers get
  // what is there and never wait again.
  void StopWaiting() { stopWaiting_.store(true, std::memory_order_release); }

 private:
  std::shared_ptr<services::ProgressiveSoundBuffer> buffer_;
  const std::thread::id filler_;
  std::atomic<bool> stopWaiting_{false};
};

}  // namespace engine
