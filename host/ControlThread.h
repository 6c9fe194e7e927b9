// The control's UI thread: it owns the control's EventLoop, the launcher
// dialog and the control, runs the dialog start and the loop, and destroys
// the control there before the library may go. Other threads (the GTK
// thread, the signal watcher) reach the dialog only through Post and
// PostMessage, which do nothing once the thread has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "host/CRiffBoxUIApp.h"
#include "host/CRiffBoxUIDlg.h"
#include "host/HostWindowView.h"
#include "platform/EventLoop.h"

namespace host {

class ControlThread {
 public:
  // `ended` runs on the UI thread after the control was destroyed (the
  // window may go then).
  ControlThread(CRiffBoxUIApp& app, HostWindowView& view, std::function<void()> ended);
  ~ControlThread();
  ControlThread(const ControlThread&) = delete;
  ControlThread& operator=(const ControlThread&) = delete;

  void Start();
  void Join();
  int ExitCode() const { return exitCode_.load(); }

  // Runs `work` with the dialog on the UI thread; any thread.
  void Post(std::function<void(CRiffBoxUIDlg&)> work);
  // Posts a window message to the dialog; any thread.
  void PostMessage(uint32_t message);

 private:
  void Run();

  CRiffBoxUIApp& app_;
  HostWindowView& view_;
  std::function<void()> ended_;
  std::thread thread_;
  std::atomic<int> exitCode_{0};

  std::mutex doorMutex_;  // guards the two pointers below
  platform::EventLoop* loop_ = nullptr;
  CRiffBoxUIDlg* dialog_ = nullptr;
};

}  // namespace host
