/*
 * Builds the engine's export context, and starts and cancels the export thread from the UI thread,
 * sharing the atomic run state and the end event with it.
 */
#include "export/CExportUISkeleton.h"

#include <mutex>

#include "engine/CEngineMain.h"
#include "export/CExportThread.h"
#include "platform/Folders.h"

namespace exporting {

ExportContext EngineExportContext(engine::CEngineMain& engine) {
  ExportContext context;
  context.engine = &engine;
  {
    std::lock_guard lock(engine.Sync().Lock());
    context.songTitle = engine.Song().header.title;
  }
  context.programFolder = platform::ProgramFolder();
  context.messages = engine.Messages();
  return context;
}

CExportUISkeleton::CExportUISkeleton(platform::EventLoop& loop, platform::EventLoop::TargetId window)
    : loop_(loop), window_(window) {}

CExportUISkeleton::~CExportUISkeleton() {
  if (thread_) {
    CancelExport();
    thread_->Stop();
  }
}

bool CExportUISkeleton::StartExport() {
  // A thread still running with its end event unset means an export is in progress, so a second
  // one is refused.
  if (thread_ && thread_->IsRunning() && !endEvent_.IsSet()) return false;
  if (thread_) thread_->Stop();
  endEvent_.Reset();
  runState_.store(kRunStarted);
  thread_ = std::make_unique<CExportThread>(*this);
  if (!thread_->Start()) {
    thread_.reset();
    endEvent_.Set();
    return false;
  }
  return true;
}

void CExportUISkeleton::CancelExport() {
  int expected = runState_.load();
  // Each failed compare-exchange reloads expected, so any state except kRunEnded becomes
  // kRunCancelAsked, including a state the thread wrote in the meantime.
  while (expected != kRunEnded && !runState_.compare_exchange_weak(expected, kRunCancelAsked)) {
  }
}

}  // namespace exporting
