/*
 * Runs the sync thread and guards the timeline. Start wraps the caller's handler so the quit
 * message stops the song clock before the handler sees it. TimelineEdit takes the recursive lock
 * and records the editing thread, so nested edits on that thread know they are already inside one.
 * The timeline values are copied in and out under that same lock.
 */
#include "engine/CMainSyncThread.h"

#include <utility>

namespace engine {

CMainSyncThread::CMainSyncThread() : thread_("sync") {}

CMainSyncThread::~CMainSyncThread() { thread_.Stop(); }

bool CMainSyncThread::Start(platform::WorkerThread::MessageHandler onMessage) {
  platform::WorkerThread::Hooks hooks;
  hooks.onMessage = [this, onMessage = std::move(onMessage)](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Stopping the clock also clears the clock mark, so ClockMark reports false after the quit.
    if (message == platform::kThreadQuitMessage) SetClockRunning(false);
    if (onMessage) onMessage(message, wParam, lParam);
  };
  return thread_.Start(std::move(hooks), platform::ThreadPriority::TimeCritical);
}

bool CMainSyncThread::PostQuit() { return thread_.PostQuit(); }

void CMainSyncThread::Join() { thread_.Join(); }

bool CMainSyncThread::EditInProgressOnThisThread() const {
  return editing_.load(std::memory_order_acquire) && editor_.load() == std::this_thread::get_id();
}

CMainSyncThread::TimelineEdit::TimelineEdit(CMainSyncThread& sync)
    : sync_(sync), guard_(sync.lock_), outermost_(!sync.EditInProgressOnThisThread()) {
  if (outermost_) {
    sync_.editor_.store(std::this_thread::get_id());
    sync_.editing_.store(true, std::memory_order_release);
  }
}

CMainSyncThread::TimelineEdit::~TimelineEdit() {
  if (outermost_) {
    sync_.editing_.store(false, std::memory_order_release);
    sync_.editor_.store(std::thread::id());
  }
}

void CMainSyncThread::SetTimeline(const SyncTimeline& timeline) {
  std::lock_guard guard(lock_);
  timeline_ = timeline;
}

SyncTimeline CMainSyncThread::Timeline() {
  std::lock_guard guard(lock_);
  return timeline_;
}

}  // namespace engine
