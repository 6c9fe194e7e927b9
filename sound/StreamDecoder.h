// The workers that decode every voice ahead of the mixer, so the mixing path
// never waits on a decoder, a file or the network. It owns the voices: the
// control side adds and retires them here; a retired voice is freed only once
// the mixer has applied the command that took it off its channel.
//
// Two workers on machines with two cores or more: each voice is filled by at
// most one worker at a time (the decoder's side of its queues has a single
// producer), and the lock is never held while decoding.
#pragma once

#include <atomic>
#include <chrono>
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
  // Returns once no worker is inside one of its readers.
  void DropSound(const Sound* sound);
  void Wake();
  // For a non-real-time mixer that needs data now: the count of chunks made
  // so far, and a wait (at most `timeout`) until it moves past `seen`.
  std::uint64_t Progress() const { return progressCount_.load(std::memory_order_acquire); }
  void WaitForProgress(std::uint64_t seen, std::chrono::microseconds timeout);
  // Busy share of the workers over the last second, percent of one core.
  float CpuPercent() const { return cpuPercent_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::unique_ptr<Voice> voice;
    bool filling = false;   // a worker is inside its reader
    bool dropping = false;  // DropSound waits for it; workers keep off
    bool retired = false;
    std::uint64_t serial = 0;
  };

  void Run();
  void CollectGarbage();

  const std::atomic<std::uint64_t>& mixerApplied_;
  std::mutex mutex_;
  std::condition_variable wake_;      // workers wait for work
  std::condition_variable idle_;      // DropSound waits for a fill to end
  std::condition_variable progressed_;  // the NRT writer waits for data
  bool stop_ = false;
  bool woken_ = false;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::size_t cursor_ = 0;
  std::atomic<std::uint64_t> progressCount_{0};
  std::vector<std::thread> workers_;
  std::atomic<std::int64_t> busyNanoseconds_{0};
  std::chrono::steady_clock::time_point windowStart_ = std::chrono::steady_clock::now();  // under mutex_
  std::atomic<float> cpuPercent_{0};
};

}  // namespace sound
