/*
 * Pushing threads and one stream's server thread share this queue under one mutex, and every
 * change wakes waiters through the condition variable; the generation counter lets a newly
 * attached stream end an older one's wait.
 */
#include "control/EventChannel.h"

namespace control {

void EventChannel::Push(std::string data) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queuedBytes_ += data.size();
    queue_.push_back(std::move(data));
    // Drops the oldest first until both limits hold, but never the newest push, so a single push
    // over the byte limit still stays queued.
    while (queue_.size() > 1 && (queue_.size() > kMaxQueuedEvents || queuedBytes_ > kMaxQueuedBytes)) {
      queuedBytes_ -= queue_.front().size();
      queue_.pop_front();
    }
  }
  changed_.notify_all();
}

std::optional<std::string> EventChannel::Next(unsigned generation, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // After a time-out the same checks decide, so a superseded generation gets nullopt even while
  // data is queued.
  changed_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty() || generation != generation_; });
  if (closed_ || queue_.empty() || generation != generation_) return std::nullopt;
  std::string data = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= data.size();
  return data;
}

void EventChannel::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    queuedBytes_ = 0;
  }
  changed_.notify_all();
}

size_t EventChannel::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool EventChannel::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

unsigned EventChannel::Attach() {
  unsigned generation;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
  }
  changed_.notify_all();
  return generation;
}

bool EventChannel::IsCurrent(unsigned generation) const {
  std::lock_guard lock(mutex_);
  return generation == generation_ && !closed_;
}

}  // namespace control
