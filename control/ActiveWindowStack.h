// Which window is active: the topmost open dialog, else the control's own
// window. Messages "to the active window" (the message dialog's result 11023)
// go there. Activate/Deactivate on the UI thread; posting from any thread.
#pragma once

#include <mutex>
#include <vector>

#include "bridge/WindowMessages.h"
#include "platform/EventLoop.h"

namespace control {

class ActiveWindowStack : public bridge::WindowMessages {
 public:
  explicit ActiveWindowStack(platform::EventLoop& loop) : loop_(loop) {}

  // The window that is active when no dialog is open (0: none).
  void SetBaseWindow(platform::EventLoop::TargetId target);
  // A dialog opened (it becomes the active window) or closed.
  void Activate(platform::EventLoop::TargetId target);
  void Deactivate(platform::EventLoop::TargetId target);
  platform::EventLoop::TargetId Active() const;

  bool PostToActiveWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 private:
  platform::EventLoop& loop_;
  mutable std::mutex mutex_;
  platform::EventLoop::TargetId base_ = 0;
  std::vector<platform::EventLoop::TargetId> dialogs_;
};

}  // namespace control
