// One export on a thread of its own: render the song into a temporary wave
// file beside the target, then keep it (WAV) or encode it (Ogg, MP3, WMA,
// MP3 and WMA, FLAC), and tell the dialog how it ended.
//
// Threads: constructed and stopped on the UI thread; everything else runs on
// the export thread. The run state lives in the request, where the dialog's
// cancel button writes it.
#pragma once

#include <cstdint>
#include <string>

#include "export/EncodeProgress.h"
#include "export/EncodeTexts.h"
#include "export/RenderSource.h"
#include "platform/WorkerThread.h"

namespace exporting {

class CExportUISkeleton;
class ConcurrentMp3Encoder;

class CExportThread : private RenderObserver, private EncodeProgress {
 public:
  explicit CExportThread(CExportUISkeleton& request);
  ~CExportThread() override;
  CExportThread(const CExportThread&) = delete;
  CExportThread& operator=(const CExportThread&) = delete;

  // Starts the thread, which posts itself the start message.
  bool Start();
  // Posts the quit message and waits for the thread.
  void Stop();
  bool IsRunning() const { return thread_.IsRunning(); }

 private:
  void OnMessage(uint32_t message);
  void RunExport();
  // The message the export ends with.
  uint32_t RenderAndEncode();
  // The encode steps of one format; false when one failed or was skipped.
  enum class EncodeResult { Done, Failed, Skipped, UnknownFormat };
  // `mp3`: the MP3 encoded beside the render, or null to encode it now.
  EncodeResult Encode(const std::string& wave, ConcurrentMp3Encoder* mp3);
  bool EncoderStepAllowed() const;
  EncodeTexts Texts() const;
  void Finish(uint32_t message);

  // RenderObserver
  void SetText(const std::string& text) override;
  void SetProgress(long long position, long long range) override;
  void OnFramesWritten(std::uint64_t totalFrames) override;
  // EncodeProgress
  void OnEncodeProgress(uint64_t done, uint64_t total) override;

  CExportUISkeleton& request_;
  bool encoderProgressShown_ = true;
  ConcurrentMp3Encoder* concurrentMp3_ = nullptr;  // during the render
  std::uint64_t framesWritten_ = 0;
  platform::WorkerThread thread_{"export"};
};

}  // namespace exporting
