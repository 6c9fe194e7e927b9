#include "sound/StreamDecoder.h"

#include <algorithm>
#include <chrono>

#include "sound/Voice.h"

namespace sound {

// Control threads announce themselves so the decoder steps aside between
// chunks instead of winning the lock back at once.
class StreamDecoder::ControlLock {
 public:
  explicit ControlLock(StreamDecoder& decoder) : decoder_(decoder) {
    decoder_.controlWaiting_.fetch_add(1);
    lock_ = std::unique_lock<std::mutex>(decoder_.mutex_);
    decoder_.controlWaiting_.fetch_sub(1);
  }

 private:
  StreamDecoder& decoder_;
  std::unique_lock<std::mutex> lock_;
};

StreamDecoder::StreamDecoder(const std::atomic<std::uint64_t>& mixerApplied) : mixerApplied_(mixerApplied) {}

StreamDecoder::~StreamDecoder() { Stop(); }

void StreamDecoder::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void StreamDecoder::Stop() {
  {
    ControlLock lock(*this);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StreamDecoder::Add(std::unique_ptr<Voice> voice) {
  {
    ControlLock lock(*this);
    voices_.push_back(std::move(voice));
    woken_ = true;
  }
  wake_.notify_all();
}

void StreamDecoder::Retire(Voice* voice, std::uint64_t serial) {
  ControlLock lock(*this);
  auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const auto& v) { return v.get() == voice; });
  if (it == voices_.end()) return;
  retired_.push_back(Retired{serial, std::move(*it)});
  voices_.erase(it);
  CollectGarbage();
}

void StreamDecoder::DropSound(const Sound* sound) {
  ControlLock lock(*this);
  for (auto& voice : voices_) {
    if (voice->SoundOf() == sound) voice->DropReader();
  }
  for (auto& retired : retired_) {
    if (retired.voice->SoundOf() == sound) retired.voice->DropReader();
  }
}

void StreamDecoder::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void StreamDecoder::CollectGarbage() {
  const std::uint64_t applied = mixerApplied_.load(std::memory_order_acquire);
  std::erase_if(retired_, [applied](const Retired& r) { return r.serial <= applied; });
}

bool StreamDecoder::FillPass() {
  bool didWork = false;
  for (std::size_t i = 0;; ++i) {
    while (controlWaiting_.load(std::memory_order_relaxed) > 0) std::this_thread::yield();
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || i >= voices_.size()) break;
    if (voices_[i]->FillOne()) didWork = true;
  }
  return didWork;
}

void StreamDecoder::Run() {
  using Clock = std::chrono::steady_clock;
  auto windowStart = Clock::now();
  Clock::duration busy{};
  for (;;) {
    const auto started = Clock::now();
    const bool didWork = FillPass();
    busy += Clock::now() - started;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return;
    CollectGarbage();
    const auto now = Clock::now();
    if (now - windowStart >= std::chrono::seconds(1)) {
      cpuPercent_.store(static_cast<float>(100.0 * std::chrono::duration<double>(busy).count() /
                                           std::chrono::duration<double>(now - windowStart).count()));
      busy = {};
      windowStart = now;
    }
    if (didWork) continue;
    // Nothing to decode: wait for a new voice or a seek, or look again soon
    // (the mixer frees chunks without waking anyone).
    wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stop_ || woken_; });
    woken_ = false;
  }
}

}  // namespace sound
