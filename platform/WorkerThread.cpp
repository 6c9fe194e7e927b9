/*
 * Runs an EventLoop on its own thread, which other threads reach only through posts guarded by one
 * mutex. Start launches ThreadMain and blocks until the loop is published in loop_. Posts, timers
 * and state queries read loop_ under mutex_. ThreadMain sets loop_ back to null after the loop
 * ends, so later calls return false instead of touching a destroyed loop.
 */
#include "platform/WorkerThread.h"

#include <future>

#include "platform/SignalStack.h"

namespace platform {

WorkerThread::WorkerThread(std::string name, uint32_t quitMessage)
    : name_(std::move(name)), quitMessage_(quitMessage) {}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Start(Hooks hooks, ThreadPriority priority) {
  std::lock_guard startLock(startMutex_);
  // A thread that has ended but was never joined still counts, so Start fails until Join.
  if (thread_.joinable()) return false;
  std::promise<void> ready;
  std::future<void> queueExists = ready.get_future();
  thread_ = std::thread(&WorkerThread::ThreadMain, this, std::move(hooks), priority, &ready);
  // Keeps `ready` alive until ThreadMain has published the loop.
  queueExists.wait();
  return true;
}

void WorkerThread::ThreadMain(Hooks hooks, ThreadPriority priority, std::promise<void>* ready) {
  SetCurrentThreadName(name_);
  SetCurrentThreadPriority(priority);
  PrepareThreadSignalStack();
  EventLoop loop;
  const EventLoop::TargetId target =
      loop.AddTarget([&](uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (hooks.onMessage) hooks.onMessage(message, wParam, lParam);
        if (message == quitMessage_) loop.Quit();
        return 0;
      });
  {
    std::lock_guard lock(mutex_);
    loop_ = &loop;
    target_ = target;
    threadId_ = std::this_thread::get_id();
  }
  ready->set_value();  // `ready` lives on Start's stack: not touched after this

  if (hooks.onStart) hooks.onStart();
  loop.Run();
  if (hooks.onExit) hooks.onExit();

  // Cleared under the lock before the loop is destroyed on return, so no post can still be inside
  // the loop by then.
  std::lock_guard lock(mutex_);
  loop_ = nullptr;
}

bool WorkerThread::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr && loop_->Post(target_, message, wParam, lParam);
}

bool WorkerThread::PostTask(EventLoop::Task task) {
  std::lock_guard lock(mutex_);
  if (loop_ == nullptr) return false;
  loop_->PostTask(std::move(task));
  return true;
}

bool WorkerThread::SetTimer(uint32_t timerId, uint32_t periodMs) {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr && loop_->SetTimer(target_, timerId, periodMs);
}

bool WorkerThread::KillTimer(uint32_t timerId) {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr && loop_->KillTimer(target_, timerId);
}

void WorkerThread::Stop() {
  PostQuit();
  Join();
}

void WorkerThread::Join() {
  // startMutex_ keeps a concurrent Start from assigning thread_ while it is being joined.
  std::lock_guard startLock(startMutex_);
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::IsRunning() const {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr;
}

bool WorkerThread::IsCurrentThread() const {
  std::lock_guard lock(mutex_);
  return threadId_ == std::this_thread::get_id();
}

}  // namespace platform
