// A thread with its own message queue: the stand-in for a worker thread that
// other threads talk to only through posted thread messages.
//
// Threading contract
// - Start, PostThreadMessage, PostTask, PostQuit, SetTimer and KillTimer are
//   safe from any thread. The hooks run on the worker thread only.
// - The thread ends when it handles its quit message (kThreadQuitMessage
//   unless the constructor names another): the message handler sees the quit
//   message as its last, then the exit hook runs. Messages still queued behind
//   the quit message are dropped; posts after it return false once the thread
//   has ended.
// - The destructor posts the quit message (when running) and joins. Owners
//   whose hooks touch their own members call Stop() in their own destructor
//   first, so the thread is gone before those members are. Never destroy or
//   Join the worker from its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/EventLoop.h"
#include "platform/ThreadPriority.h"

namespace platform {

// Thread messages shared by the worker threads (WM_USER-based numbers).
inline constexpr uint32_t kThreadRequestMessage = kUserMessage + 1000;
inline constexpr uint32_t kThreadQuitMessage = kUserMessage + 1001;
inline constexpr uint32_t kThreadStartMessage = kUserMessage + 2000;

class WorkerThread {
 public:
  using MessageHandler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
  struct Hooks {
    std::function<void()> onStart;  // before the first message
    MessageHandler onMessage;       // every thread message and timer, the quit message last
    std::function<void()> onExit;   // after the last message
  };

  explicit WorkerThread(std::string name, uint32_t quitMessage = kThreadQuitMessage);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread at the given priority (best effort) and returns once
  // its queue exists, so messages posted right after Start are kept; they
  // are handled after onStart. False when already started.
  bool Start(Hooks hooks, ThreadPriority priority = ThreadPriority::Normal);

  // False when the thread is not running (not started or already ended).
  bool PostThreadMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  bool PostTask(EventLoop::Task task);
  bool PostQuit() { return PostThreadMessage(quitMessage_); }

  // Thread timer: kTimerMessage(timerId) reaches onMessage every periodMs.
  bool SetTimer(uint32_t timerId, uint32_t periodMs);
  bool KillTimer(uint32_t timerId);

  // PostQuit, then Join.
  void Stop();
  // Waits for the thread to end (it ends only on its quit message).
  void Join();

  bool IsRunning() const;
  bool IsCurrentThread() const;
  uint32_t QuitMessage() const { return quitMessage_; }

 private:
  void ThreadMain(Hooks hooks, ThreadPriority priority, std::promise<void>* ready);

  const std::string name_;
  const uint32_t quitMessage_;
  std::mutex startMutex_;  // serialises Start and Join
  std::thread thread_;
  mutable std::mutex mutex_;
  EventLoop* loop_ = nullptr;  // lives on the worker's stack while it runs
  EventLoop::TargetId target_ = 0;
  std::thread::id threadId_;
};

}  // namespace platform
