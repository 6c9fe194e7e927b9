// The worker that decodes every voice ahead of the mixer, so the mixing path
// never waits on a decoder, a file or the network. It owns the voices: the
// control side adds and retires them here; a retired voice is freed only once
// the mixer has applied the command that took it off its channel.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sound {

class Sound;
class Voice;

class StreamDecoder {
 public:
  explicit StreamDecoder(const std::atomic<std::uint64_t>& mixerApplied);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  void Start();
  void Stop();

  void Add(std::unique_ptr<Voice> voice);
  // Frees the voice once the mixer has applied `serial` commands.
  void Retire(Voice* voice, std::uint64_t serial);
  // The sound's bytes are about to go away: its voices never read again.
  void DropSound(const Sound* sound);
  void Wake();
  // Busy share of the decoder thread over the last second, percent.
  float CpuPercent() const { return cpuPercent_.load(std::memory_order_relaxed); }

 private:
  class ControlLock;
  void Run();
  bool FillPass();
  void CollectGarbage();

  const std::atomic<std::uint64_t>& mixerApplied_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> controlWaiting_{0};
  bool stop_ = false;
  bool woken_ = false;
  std::vector<std::unique_ptr<Voice>> voices_;
  struct Retired {
    std::uint64_t serial;
    std::unique_ptr<Voice> voice;
  };
  std::vector<Retired> retired_;
  std::thread thread_;
  std::atomic<float> cpuPercent_{0};
};

}  // namespace sound
