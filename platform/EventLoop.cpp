/*
 * A single mutex guards the queue, targets, timers, modal frames and quit state, and one condition
 * variable wakes the loop thread when they change. DispatchOne is the only place where work is
 * picked and run; Run, RunModalFrame, ProcessPending and RunUntil each drive it with their own
 * stop condition and deadline. A Send from another thread queues an entry carrying a promise and
 * blocks on its future until DispatchEntry fulfils it, or until Quit, RemoveTarget or the
 * destructor fail it with nullopt.
 */
#include "platform/EventLoop.h"

#include <algorithm>
#include <future>

namespace platform {

// The waiting side of a Send from another thread.
struct EventLoop::SendReply {
  // Holds the handler's result, 0 for a task that ran, or nullopt when the entry was dropped.
  std::promise<std::optional<intptr_t>> promise;
};

namespace {

// RunUntil re-checks its condition at least this often, so a condition
// changed by another thread is seen without a message.
constexpr std::chrono::milliseconds kRunUntilPollSlice{5};

}  // namespace

EventLoop::EventLoop() : loopThread_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() {
  // A waiting sender keeps its own reference to the promise, so without this its get() would block
  // forever instead of returning nullopt.
  std::lock_guard lock(mutex_);
  FailPendingSends();
}

EventLoop::TargetId EventLoop::AddTarget(Handler handler) {
  std::lock_guard lock(mutex_);
  const TargetId id = nextTarget_++;
  // Kept as a shared_ptr so a dispatch that already copied the handler can still call it after
  // RemoveTarget erases the entry.
  targets_.emplace(id, std::make_shared<Handler>(std::move(handler)));
  return id;
}

void EventLoop::RemoveTarget(TargetId target) {
  std::lock_guard lock(mutex_);
  targets_.erase(target);
  std::erase_if(timers_, [target](const auto& item) { return item.first.first == target; });
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->target != target) {
      ++it;
      continue;
    }
    // The blocked sender is released with nullopt before its entry is erased.
    if (it->reply) it->reply->promise.set_value(std::nullopt);
    it = queue_.erase(it);
  }
}

bool EventLoop::HasTarget(TargetId target) const {
  std::lock_guard lock(mutex_);
  return targets_.count(target) != 0;
}

bool EventLoop::Post(TargetId target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard lock(mutex_);
    if (targets_.count(target) == 0) return false;
    queue_.push_back(Entry{target, message, wParam, lParam, {}, nullptr});
  }
  wake_.notify_one();
  return true;
}

void EventLoop::PostTask(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Entry{0, 0, 0, 0, std::move(task), nullptr});
  }
  wake_.notify_one();
}

std::optional<intptr_t> EventLoop::Send(TargetId target, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
  // On the loop thread the handler is called directly, because queuing and waiting would deadlock:
  // only this thread dispatches the queue.
  if (IsLoopThread()) {
    std::shared_ptr<Handler> handler;
    {
      std::lock_guard lock(mutex_);
      // The handler is copied under the lock and called without it, so it may call back into the
      // loop.
      handler = FindHandler(target);
    }
    if (!handler) return std::nullopt;
    return (*handler)(message, wParam, lParam);
  }
  auto reply = std::make_shared<SendReply>();
  std::future<std::optional<intptr_t>> result = reply->promise.get_future();
  {
    std::lock_guard lock(mutex_);
    // Once Quit has run, a new Send returns nullopt at once instead of waiting on a loop that is
    // stopping.
    if (quitting_ || targets_.count(target) == 0) return std::nullopt;
    queue_.push_back(Entry{target, message, wParam, lParam, {}, reply});
  }
  wake_.notify_one();
  return result.get();
}

bool EventLoop::SendTask(const Task& task) {
  if (IsLoopThread()) {
    task();
    return true;
  }
  auto reply = std::make_shared<SendReply>();
  std::future<std::optional<intptr_t>> result = reply->promise.get_future();
  {
    std::lock_guard lock(mutex_);
    if (quitting_) return false;
    queue_.push_back(Entry{0, 0, 0, 0, task, reply});
  }
  wake_.notify_one();
  // DispatchEntry gives a task's reply the value 0, and only a failed entry gets nullopt.
  return result.get().has_value();
}

bool EventLoop::SetTimer(TargetId target, uint32_t timerId, uint32_t periodMs) {
  // A period of 0 is raised to 1 ms.
  const std::chrono::milliseconds period{std::max<uint32_t>(periodMs, 1)};
  {
    std::lock_guard lock(mutex_);
    if (targets_.count(target) == 0) return false;
    // Assigning through the key replaces an existing timer with the same target and id and
    // restarts it one period from now.
    timers_[{target, timerId}] = Timer{period, Clock::now() + period};
  }
  wake_.notify_one();
  return true;
}

bool EventLoop::KillTimer(TargetId target, uint32_t timerId) {
  std::lock_guard lock(mutex_);
  return timers_.erase({target, timerId}) != 0;
}

int EventLoop::Run() {
  std::unique_lock lock(mutex_);
  EnterLoop();
  const auto stop = [this] { return quitting_; };
  while (!quitting_) DispatchOne(lock, stop, Clock::time_point::max());
  // Read before LeaveLoop, which may clear quitting_ when this is the outermost loop.
  const int exitCode = exitCode_;
  LeaveLoop();
  return exitCode;
}

intptr_t EventLoop::RunModal() {
  ModalFrame frame;
  return RunModalFrame(frame);
}

intptr_t EventLoop::RunModal(TargetId owner) {
  ModalFrame frame;
  frame.owner = owner;
  return RunModalFrame(frame);
}

intptr_t EventLoop::RunModalFrame(ModalFrame& frame) {
  std::unique_lock lock(mutex_);
  EnterLoop();
  // The frame lives on this call's stack and is erased before the call returns, so the stored
  // pointer never dangles.
  modalFrames_.push_back(&frame);
  const auto stop = [this, &frame] { return frame.ended || quitting_; };
  while (!stop()) DispatchOne(lock, stop, Clock::time_point::max());
  modalFrames_.erase(std::find(modalFrames_.begin(), modalFrames_.end(), &frame));
  LeaveLoop();
  // A frame ended with 7 returns 7; a frame left because of Quit returns kModalAbandoned (-1).
  return frame.ended ? frame.result : kModalAbandoned;
}

bool EventLoop::EndModal(intptr_t result) { return EndModalFrame(0, result); }

bool EventLoop::EndModal(TargetId owner, intptr_t result) {
  // 0 names no dialog: it must not end whatever loop happens to be innermost.
  return owner != 0 && EndModalFrame(owner, result);
}

bool EventLoop::EndModalFrame(TargetId owner, intptr_t result) {
  {
    std::lock_guard lock(mutex_);
    // The search runs from the innermost frame outward and skips frames already ended, so two
    // EndModal(0, ...) calls end two nested loops. If the outer frame's owner is ended first, that
    // loop returns only after the inner RunModalFrame, which sits above it on the stack, has
    // returned.
    auto open = std::find_if(modalFrames_.rbegin(), modalFrames_.rend(), [owner](const ModalFrame* frame) {
      return !frame->ended && (owner == 0 || frame->owner == owner);
    });
    if (open == modalFrames_.rend()) return false;
    (*open)->ended = true;
    (*open)->result = result;
  }
  wake_.notify_all();
  return true;
}

size_t EventLoop::ModalDepth() const {
  std::lock_guard lock(mutex_);
  return modalFrames_.size();
}

void EventLoop::Quit(int exitCode) {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    exitCode_ = exitCode;
    // Plain posts stay queued, but every waiting Send is released with nullopt.
    FailPendingSends();
  }
  wake_.notify_all();
}

size_t EventLoop::ProcessPending() {
  std::unique_lock lock(mutex_);
  // Only what is there now: entries queued by the handlers wait for the next call.
  size_t budget = queue_.size() + timers_.size();
  size_t dispatched = 0;
  const auto never = [] { return false; };
  while (budget-- > 0 && DispatchOne(lock, never, Clock::time_point::min())) ++dispatched;
  return dispatched;
}

bool EventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  while (!done()) {
    const Clock::time_point now = Clock::now();
    if (now >= end) return false;
    std::unique_lock lock(mutex_);
    // Waking within 5 ms, or at the overall end, lets done() be checked even when no message
    // arrives.
    DispatchOne(lock, [] { return false; }, std::min(end, now + kRunUntilPollSlice));
  }
  return true;
}

bool EventLoop::DispatchOne(std::unique_lock<std::mutex>& lock, const std::function<bool()>& stop,
                            Clock::time_point deadline) {
  for (;;) {
    if (stop()) return false;
    const Clock::time_point now = Clock::now();

    // The earliest due timer first, so a busy queue cannot starve timers; a
    // timer fires at most once per period, so it cannot starve the queue.
    auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    if (earliest != timers_.end() && earliest->second.due <= now) {
      Timer& timer = earliest->second;
      // The next due time moves from the old due time, not from now, so the period does not drift.
      // With a period of 10 and a due time of 100, a firing at 103 gives 110.
      timer.due += timer.period;
      // Firing at 125 would give 110, which is still past, so the next due time becomes 135 and
      // the missed periods are not fired.
      if (timer.due <= now) timer.due = now + timer.period;  // fell behind: skip, don't burst
      const auto [target, timerId] = earliest->first;
      std::shared_ptr<Handler> handler = FindHandler(target);
      lock.unlock();
      if (handler) (*handler)(kTimerMessage, timerId, 0);
      lock.lock();
      return true;
    }

    if (!queue_.empty()) {
      Entry entry = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      DispatchEntry(entry);
      lock.lock();
      return true;
    }

    Clock::time_point wakeAt = deadline;
    if (earliest != timers_.end()) wakeAt = std::min(wakeAt, earliest->second.due);
    // This check comes after the queue and timer checks, so ProcessPending's min deadline still
    // dispatches work that is ready.
    if (now >= deadline) return false;
    if (wakeAt == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      // On a spurious or early wake the loop starts over and checks stop, timers and queue again.
      wake_.wait_until(lock, wakeAt);
    }
  }
}

void EventLoop::DispatchEntry(Entry& entry) {
  if (entry.target == 0) {
    if (entry.task) entry.task();
    // The reply gets 0 even without a task, so SendTask reports that the entry ran.
    if (entry.reply) entry.reply->promise.set_value(0);
    return;
  }
  std::shared_ptr<Handler> handler;
  {
    std::lock_guard lock(mutex_);
    handler = FindHandler(entry.target);
  }
  std::optional<intptr_t> result;
  // If the target was removed after the entry was taken from the queue, a waiting Send gets
  // nullopt.
  if (handler) result = (*handler)(entry.message, entry.wParam, entry.lParam);
  if (entry.reply) entry.reply->promise.set_value(result);
}

std::shared_ptr<EventLoop::Handler> EventLoop::FindHandler(TargetId target) const {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : it->second;
}

void EventLoop::FailPendingSends() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (!it->reply) {
      ++it;
      continue;
    }
    it->reply->promise.set_value(std::nullopt);
    it = queue_.erase(it);
  }
}

void EventLoop::EnterLoop() { ++runningLoops_; }

void EventLoop::LeaveLoop() {
  // quitting_ is cleared only when the outermost loop returns, so one Quit ends every nested modal
  // loop on its way out.
  if (--runningLoops_ == 0) quitting_ = false;
}

}  // namespace platform
