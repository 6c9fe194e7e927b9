// The export request an export dialog carries and the dialog's side of the
// export: it starts the export thread, shows the texts and progress the
// thread reports, and receives WM_EXPORT_DONE / FAILED / CANCELLED at its
// window.
//
// Threads: SetText and SetProgress are called on the export thread;
// implementations post them on to the UI. Everything else is UI-thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "export/ManualResetEvent.h"
#include "export/RenderSource.h"
#include "platform/EventLoop.h"

namespace engine {
class CEngineMain;
}
namespace settings {
class MessageReporter;
}

namespace exporting {

class CExportThread;

// What the export needs from the logged-in engine.
struct ExportContext {
  // The song: the engine's (a render source made for each export), or a
  // source of its own that outlives the export (tools, tests).
  engine::CEngineMain* engine = nullptr;
  RenderSource* source = nullptr;
  std::string siteCode;            // "QLN" counts its WMA step as the last
  std::string userId;
  std::string songTitle;
  std::string serviceAddress;      // the service's web address
  std::string programFolder;       // holds the signal sound
  const settings::MessageReporter* messages = nullptr;  // message 1019; may be null
};

// The context of an export of the engine's song: the song's title, the
// core's messages and the running program's folder. The login's site code,
// user id and service address are the caller's to add.
ExportContext EngineExportContext(engine::CEngineMain& engine);

class CExportUISkeleton {
 public:
  CExportUISkeleton(platform::EventLoop& loop, platform::EventLoop::TargetId window);
  // Cancels a running export and waits for its thread, so no message reaches
  // a window that is gone.
  virtual ~CExportUISkeleton();
  CExportUISkeleton(const CExportUISkeleton&) = delete;
  CExportUISkeleton& operator=(const CExportUISkeleton&) = delete;

  virtual void SetText(const std::string& text) = 0;
  virtual void SetProgress(long long position, long long range) = 0;

  // Resets the end event and starts the export thread, which begins at once.
  // False when an export is already running or the thread cannot start.
  bool StartExport();
  // The cancel button: asks the running export to stop unless it has ended.
  void CancelExport();

  // The request.
  ExportContext context;
  std::string targetPath;
  std::string secondTargetPath;  // the WMA file of format 4
  int format = 0;                // ExportFormat
  bool signal = true;
  static constexpr unsigned kDefaultBitrate = 128;
  unsigned bitrate = kDefaultBitrate;
  bool showProgress = true;
  // Bring the mix to the common loudness with the peaks held (on by
  // default); off writes the raw mix as rendered.
  bool normalise = true;
  // Waits before the render starts, so the dialog can show itself (ms).
  int startDelayMs = 500;

  ManualResetEvent& EndEvent() { return endEvent_; }
  int RunState() const { return runState_.load(); }
  platform::EventLoop& Loop() { return loop_; }
  platform::EventLoop::TargetId Window() const { return window_; }
  std::atomic<int>& RunStateValue() { return runState_; }

 private:
  platform::EventLoop& loop_;
  platform::EventLoop::TargetId window_;
  ManualResetEvent endEvent_{true};
  std::atomic<int> runState_{kRunStarted};
  std::unique_ptr<CExportThread> thread_;
};

}  // namespace exporting
