// The preview player: a worker thread with a sound system of its own, so
// auditioning a block, timbre, effect sound or style never touches the song's
// channels, master effects or clock.
//
// Requests: the UI thread stores a request (RequestPreview) and the thread
// serves it: stop the current preview, fetch the package (cache or stream
// server) and play it from its start time, possibly while it still arrives.
// Only the latest pending request survives; a request that comes while one
// is being fetched is served right after that fetch returns; a cancel while
// busy stops the preview once the fetch returns.
//
// Playing from a buffer that is still filling: the sound is opened through a
// byte source whose reads wait for missing ranges on the sound system's
// decoder workers (never on the mixer thread). When the package's header is
// not in yet at start time, the preview is opened again once the package is
// complete.
//
// UI states posted to the engine window (WM_ENGINE_PREVIEWSTATE): 0 when a
// fetch starts, 1 when the preview plays, 2 when a fetch ends without a
// preview (failed, or cancelled before it played).
//
// Threads: RequestPreview, CancelPreview, SetVolume from the UI thread;
// everything else on the preview thread. Only the lock-protected fields cross.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WorkerThread.h"
#include "services/PreviewFetch.h"
#include "sound/System.h"

namespace engine {

class ProgressiveByteSource;

// The fetcher of one request (services::FetchPreview in the program).
using PreviewFetchFunction = std::function<services::PreviewFetchResult(const services::PreviewFetchRequest&,
                                                                         const services::PreviewFetchHooks&)>;
PreviewFetchFunction MakePreviewFetcher(services::PreviewFetchConfig config);

// Receives the preview states (posts WM_ENGINE_PREVIEWSTATE in the program).
using PreviewStateSink = std::function<void(int state)>;

enum class PreviewState : int { Loading = 0, Started = 1, Stopped = 2 };

struct PreviewOutput {
  sound::OutputType type = sound::OutputType::Device;
  std::string wavPath;  // WavWriter only
};

class CPrePlayThread {
 public:
  CPrePlayThread(PreviewFetchFunction fetch, PreviewStateSink states);
  ~CPrePlayThread();
  CPrePlayThread(const CPrePlayThread&) = delete;
  CPrePlayThread& operator=(const CPrePlayThread&) = delete;

  // Starts the thread; its sound system is made on the thread. A device that
  // cannot open falls back to the no-sound output; the thread runs even when
  // no sound system could be made (previews are then silent no-ops).
  bool Start(PreviewOutput output = {});
  // WM_THREAD_QUIT, then waits for the thread (which releases its system).
  void Stop();

  void RequestPreview(const std::string& fileName, const std::string& startAndEnd, const std::string& extra);
  void CancelPreview();
  // 0..1000; used by the next preview.
  void SetVolume(int volume);

  // Preview thread (the fetcher's start hook): plays the bytes set for the
  // current request.
  void PlayPreview();

  // Diagnostics for tests and the engine.
  bool IsBusy() const;
  bool HasPending() const;
  bool IsPlaying() const;
  // Requests served so far (fetches started).
  int FetchCount() const { return fetches_.load(); }
  sound::System* SoundSystem() const { return system_.get(); }  // preview thread, or after it ended

 private:
  struct Request {
    std::string name;
    std::string startAndEnd;
    std::string extra;
  };

  void InitSoundSystem();
  void ReleaseSoundSystem();
  void HandleMessage(uint32_t message);
  void ServeRequests();
  bool TakePending(Request& out);  // needs lock_
  void Fetch(const Request& request);
  void StopPreview();              // needs lock_
  void PostState(PreviewState state);

  PreviewFetchFunction fetch_;
  PreviewStateSink states_;
  PreviewOutput output_;
  platform::WorkerThread thread_{"preview"};

  mutable std::mutex lock_;
  Request pending_;
  bool busy_ = false;
  bool cancelAsked_ = false;
  // The current preview; under lock_ because CancelPreview stops it from the
  // UI thread when no fetch runs.
  std::shared_ptr<services::ProgressiveSoundBuffer> bytes_;
  std::shared_ptr<ProgressiveByteSource> source_;
  int startMs_ = 0;
  int endMs_ = 0;
  sound::Sound* sound_ = nullptr;
  sound::Channel* channel_ = nullptr;
  bool played_ = false;       // the current fetch's preview plays
  bool openFailed_ = false;   // its header was not in at start time

  std::atomic<int> volume_{1000};
  std::atomic<int> fetches_{0};
  std::unique_ptr<sound::System> system_;
  sound::ChannelGroup* master_ = nullptr;
};

}  // namespace engine
