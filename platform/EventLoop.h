// The message loop of one thread (the UI thread, or a worker thread through
// WorkerThread): window-style messages addressed to targets, posted closures,
// blocking sends, per-target timers and nested modal loops.
//
// Threading contract
// - The loop belongs to the thread that constructed it (the loop thread).
//   Run, RunModal, ProcessPending and RunUntil may only be called there;
//   every handler, posted closure and timer runs there.
// - Post, PostTask, Send, SendTask, SetTimer, KillTimer, EndModal, Quit and
//   AddTarget are safe from any thread. RemoveTarget belongs on the loop thread
//   (a handler running on the loop thread must not be removed under it by
//   another thread).
// - No lock of the loop is held while a handler runs, so handlers may post,
//   send (runs at once on the loop thread), set or kill timers, add or remove
//   targets and run nested modal loops.
// - Send from another thread blocks until the loop thread has handled the
//   message. It returns nullopt instead when the target is unknown or goes
//   away first, when the loop quits (Quit fails every waiting Send and every
//   later one until the loop runs again) or when the loop is destroyed. A
//   thread the loop thread waits for (join) must therefore not Send unless
//   Quit came first.
//
// Order: posted messages, posted closures and sends from other threads share
// one FIFO queue. Timers fire between queue entries once due; a timer that
// falls behind (slow handler, busy queue) fires once, not once per missed
// period, like window timers.
//
// Messages keep the numbering of the window system the program grew up on
// (WM_USER = 0x0400, WM_TIMER = 0x0113); a timer arrives at its target as
// kTimerMessage with the timer id in wParam and 0 in lParam.
//
// Payloads that own memory should travel in a PostTask closure: a message to
// a target that is removed before it is handled is dropped unseen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

inline constexpr uint32_t kUserMessage = 0x0400;   // WM_USER
inline constexpr uint32_t kTimerMessage = 0x0113;  // WM_TIMER

class EventLoop {
 public:
  using TargetId = uint32_t;  // 0 is never a valid target
  using Handler = std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  // RunModal's result when the loop quit before EndModal.
  static constexpr intptr_t kModalAbandoned = -1;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool IsLoopThread() const { return std::this_thread::get_id() == loopThread_; }

  // Registers a message handler (a "window"); its id is never reused.
  [[nodiscard]] TargetId AddTarget(Handler handler);
  // Drops the target, its timers and its queued messages; waiting Sends to it
  // return nullopt.
  void RemoveTarget(TargetId target);
  bool HasTarget(TargetId target) const;

  // Queues a message; false when the target is unknown (nothing queued, so
  // the caller still owns whatever lParam points to).
  bool Post(TargetId target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void PostTask(Task task);

  // Handles the message on the loop thread and returns the handler's result.
  // On the loop thread the handler runs at once. See the contract above for
  // when this returns nullopt.
  std::optional<intptr_t> Send(TargetId target, uint32_t message, uintptr_t wParam = 0,
                               intptr_t lParam = 0);
  // Runs the closure on the loop thread and waits for it; false when it was
  // not run (loop quitting or destroyed).
  bool SendTask(const Task& task);

  // Window-style timer: kTimerMessage(timerId) to the target every periodMs
  // (at least 1 ms), first one periodMs from now. Setting an id again
  // replaces its period and restarts it. False when the target is unknown.
  bool SetTimer(TargetId target, uint32_t timerId, uint32_t periodMs);
  // False when no such timer was set.
  bool KillTimer(TargetId target, uint32_t timerId);

  // Dispatches until Quit; returns the exit code given to Quit.
  int Run();
  // A nested loop that keeps dispatching messages and timers until EndModal;
  // returns EndModal's result, or kModalAbandoned when the loop quit first
  // (the quit then also ends the loops outside this one).
  intptr_t RunModal();
  // Ends the innermost modal loop that has not been ended yet. Safe from any
  // thread; false when no modal loop is running.
  bool EndModal(intptr_t result);
  // The modal loop of one dialog (its target): only EndModal(owner, ...)
  // ends it, so a dialog that ends while another one opened inside it still
  // shows (a message box over a progress dialog) cannot end that other one
  // instead. An owner's loop ended under a still running inner loop returns
  // once the inner loop has returned.
  intptr_t RunModal(TargetId owner);
  // Ends the innermost running modal loop of `owner`. Safe from any thread;
  // false when that owner runs no modal loop that has not been ended yet.
  bool EndModal(TargetId owner, intptr_t result);
  size_t ModalDepth() const;

  // Ends Run and every modal loop. The request stays in force until the
  // outermost running loop has returned (as a quit message re-posted by each
  // modal loop would); called while no loop runs, the next Run returns at once.
  void Quit(int exitCode = 0);

  // Dispatches what is queued now and the timers due now, without waiting.
  // Returns the number of entries and timers dispatched.
  size_t ProcessPending();
  // Dispatches until done() is true (checked after each dispatch and at
  // least every few milliseconds) or the timeout passes; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  struct SendReply;
  struct Entry {
    TargetId target = 0;  // 0: a task
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    Task task;
    std::shared_ptr<SendReply> reply;  // set for sends from other threads
  };
  struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
  };
  struct ModalFrame {
    TargetId owner = 0;  // 0: ended by the plain EndModal only
    bool ended = false;
    intptr_t result = 0;
  };
  using TimerKey = std::pair<TargetId, uint32_t>;

  // Dispatches one due timer or one queue entry, waiting until `deadline` for
  // one; returns false when nothing was dispatched. `stop` (checked under the
  // lock) ends the wait early.
  bool DispatchOne(std::unique_lock<std::mutex>& lock, const std::function<bool()>& stop,
                   Clock::time_point deadline);
  void DispatchEntry(Entry& entry);
  std::shared_ptr<Handler> FindHandler(TargetId target) const;  // needs mutex_
  void FailPendingSends();                                         // needs mutex_
  intptr_t RunModalFrame(ModalFrame& frame);
  bool EndModalFrame(TargetId owner, intptr_t result);
  void EnterLoop();                                                // needs mutex_
  void LeaveLoop();                                                // needs mutex_

  const std::thread::id loopThread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::map<TargetId, std::shared_ptr<Handler>> targets_;
  std::map<TimerKey, Timer> timers_;
  std::vector<ModalFrame*> modalFrames_;
  TargetId nextTarget_ = 1;
  int runningLoops_ = 0;
  bool quitting_ = false;
  int exitCode_ = 0;
};

}  // namespace platform
