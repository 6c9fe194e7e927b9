// One view's queue of pushes waiting for its event stream. Any thread may
// push; the stream's server thread waits for and takes them. While no page
// listens the queue is bounded (kMaxQueuedEvents, kMaxQueuedBytes): the
// oldest pushes give way, so the latest state is what a page finds.
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace control {

class EventChannel {
 public:
  static constexpr size_t kMaxQueuedEvents = 4096;
  static constexpr size_t kMaxQueuedBytes = size_t{8} << 20;

  void Push(std::string data);
  // Waits up to `timeout` for the next event for the stream of `generation`;
  // nullopt on time-out, close, or when a newer stream has taken over.
  std::optional<std::string> Next(unsigned generation, std::chrono::milliseconds timeout);
  void Close();
  size_t Queued() const;
  bool Closed() const;
  // A new stream takes over the channel; an older one still waiting ends.
  unsigned Attach();
  bool IsCurrent(unsigned generation) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  size_t queuedBytes_ = 0;
  bool closed_ = false;
  unsigned generation_ = 0;
};

}  // namespace control
