/*
 * Runs the callback on a dedicated thread that sleeps on a condition variable until each absolute
 * deadline, so a stop request can wake it early. Start and Stop from outside are serialised by
 * controlMutex_, while mutex_ guards the stop flag shared with the loop. timerThreadId_ lets both
 * methods tell when they are called from the callback itself.
 */
#include "platform/PeriodicTimer.h"

#include <sys/prctl.h>

#include "platform/SignalStack.h"

namespace platform {

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(std::chrono::microseconds period, Callback callback, ThreadPriority priority) {
  // Starting from inside the callback is refused, since that would have to join its own thread.
  if (period.count() <= 0 || timerThreadId_.load() == std::this_thread::get_id()) return false;
  std::lock_guard control(controlMutex_);
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      if (!stopRequested_) return false;
    }
    // Stopped from inside its own callback: finish that thread first.
    thread_.join();
  }
  std::lock_guard lock(mutex_);
  stopRequested_ = false;
  started_ = true;
  missedTicks_ = 0;
  callback_ = std::move(callback);
  thread_ = std::thread(&PeriodicTimer::ThreadMain, this, period, priority);
  return true;
}

void PeriodicTimer::Stop() {
  if (timerThreadId_.load() == std::this_thread::get_id()) {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;  // the loop sees it when the callback returns
    return;
  }
  std::lock_guard control(controlMutex_);
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool PeriodicTimer::IsRunning() const {
  std::lock_guard lock(mutex_);
  return started_ && !stopRequested_;
}

void PeriodicTimer::ThreadMain(std::chrono::microseconds period, ThreadPriority priority) {
  timerThreadId_ = std::this_thread::get_id();
  SetCurrentThreadName("PeriodicTimer");
  SetCurrentThreadPriority(priority);
  PrepareThreadSignalStack();
  // The default 50 us timer slack of a normal thread would be most of the jitter.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now();
  std::unique_lock lock(mutex_);
  for (;;) {
    deadline += period;
    if (wake_.wait_until(lock, deadline, [this] { return stopRequested_; })) break;
    lock.unlock();
    // The lock is dropped around the callback so Stop and IsRunning on other threads do not wait
    // on it.
    callback_();
    const Clock::time_point now = Clock::now();
    // With a 10 ms period, deadline D and the callback returning at D+25 ms, behind is 2. Two
    // ticks count as missed, deadline becomes D+20, and the next call comes at D+30.
    if (now >= deadline + period) {
      const auto behind = (now - deadline) / period;  // whole periods already gone
      missedTicks_.fetch_add(static_cast<uint64_t>(behind), std::memory_order_relaxed);
      deadline += behind * period;
    }
    lock.lock();
  }
  timerThreadId_ = std::thread::id();
}

}  // namespace platform
