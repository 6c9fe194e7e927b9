// A periodic high-resolution timer (the 10 ms scheduler tick): calls back on
// its own thread at absolute deadlines start + n × period, so late wake-ups
// do not add up to drift. When a callback overruns one or more periods, the
// missed ticks are skipped (counted in MissedTicks), not fired in a burst.
//
// Threading contract: Start and Stop from any thread; the callback runs on
// the timer's thread only and should be short (it is what the timing of the
// whole tick depends on; post real work elsewhere). Stop waits for a running
// callback to return; called from inside the callback it only asks the
// thread to end (the thread is joined by the next Start or the destructor).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ThreadPriority.h"

namespace platform {

class PeriodicTimer {
 public:
  using Callback = std::function<void()>;
  static constexpr std::chrono::microseconds kSchedulerTick{10000};

  PeriodicTimer() = default;
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // The first call comes one period after Start. False when running or the
  // period is not positive. The priority is best effort.
  bool Start(std::chrono::microseconds period, Callback callback,
             ThreadPriority priority = ThreadPriority::TimeCritical);
  void Stop();
  bool IsRunning() const;

  uint64_t MissedTicks() const { return missedTicks_.load(std::memory_order_relaxed); }

 private:
  void ThreadMain(std::chrono::microseconds period, ThreadPriority priority);

  Callback callback_;
  std::mutex controlMutex_;  // serialises Start and Stop from outside the callback
  std::thread thread_;
  std::atomic<std::thread::id> timerThreadId_{};
  mutable std::mutex mutex_;  // guards the two flags below
  std::condition_variable wake_;
  bool started_ = false;
  bool stopRequested_ = false;
  std::atomic<uint64_t> missedTicks_{0};
};

}  // namespace platform
