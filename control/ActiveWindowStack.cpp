/*
 * Keeps a mutex-guarded stack of open dialogs above a base window. Active returns the newest
 * dialog or else the base, and PostToActiveWindow posts there through the event loop.
 */
#include "control/ActiveWindowStack.h"

#include <algorithm>

namespace control {

void ActiveWindowStack::SetBaseWindow(platform::EventLoop::TargetId target) {
  std::lock_guard lock(mutex_);
  base_ = target;
}

void ActiveWindowStack::Activate(platform::EventLoop::TargetId target) {
  std::lock_guard lock(mutex_);
  // Erasing first keeps each target listed once, so re-activating a dialog moves it to the top.
  std::erase(dialogs_, target);
  dialogs_.push_back(target);
}

void ActiveWindowStack::Deactivate(platform::EventLoop::TargetId target) {
  std::lock_guard lock(mutex_);
  std::erase(dialogs_, target);
}

platform::EventLoop::TargetId ActiveWindowStack::Active() const {
  std::lock_guard lock(mutex_);
  return dialogs_.empty() ? base_ : dialogs_.back();
}

bool ActiveWindowStack::PostToActiveWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const platform::EventLoop::TargetId target = Active();
  return target != 0 && loop_.Post(target, message, wParam, lParam);
}

}  // namespace control
