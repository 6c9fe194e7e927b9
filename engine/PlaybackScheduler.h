// The sync thread's work: on a 10 ms periodic timer it starts every block
// whose start time the song position has crossed since the last tick, and
// handles the song's end (the fade-out over its last bars, then 10 s of tail
// before playback ends). The song position itself is advanced only by the
// clock unit on the mixer thread, so blocks follow the audio actually mixed.
//
// Two kinds of tick: a normal tick starts the ready blocks whose start lies
// in (what the last tick covered, position + look-ahead]: those still ahead
// are handed to the mixer to start with the mix block at their start (the
// clock mark says which), so a device that mixes several blocks at once
// does not make them late; a positioning tick (when playback
// starts) takes every block that sounds at the position, waits for blocks
// still loading, moves each into its sound by the offset and unpauses it.
//
// Threads: HandleThreadMessage runs on the sync thread; StopSync, PauseSync
// and the Set* calls come from the UI thread (transport). The block scan runs
// under the sync thread's lock; waiting for a loading block never holds it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/PeriodicTimer.h"

class CData_Song;
class CData_Track;

namespace engine {

class BlockPlayback;
class CEngineMain;
class CMainSyncThread;

enum class TickMode { Normal, Positioning };

// Song position of a block's beginning and (for positioning) its end.
struct BlockSpan {
  int startMs = 0;
  int endMs = 0;
};
// Instrument blocks end 26 s after their start (longer than any block),
// effect items after their length, takes after theirs.
BlockSpan SpanOf(const CData_Track& track, const CData_Song& item);

class PlaybackScheduler {
 public:
  explicit PlaybackScheduler(CEngineMain& engine);
  ~PlaybackScheduler();
  PlaybackScheduler(const PlaybackScheduler&) = delete;
  PlaybackScheduler& operator=(const PlaybackScheduler&) = delete;

  // Sync thread: the start message, timer ticks and the quit message.
  void HandleThreadMessage(uint32_t message);

  // Sync-side stop: clock and timer stop, master gain restored, every channel
  // paused, then (after 100 ms) WM_ENGINE_PLAYENDED. Pause: the same without
  // the wait and the message. Any thread.
  void StopSync();
  void PauseSync();

  // Transport, before the start message.
  void SetLastTickPosition(int ms) {
    lastTickPosition_.store(ms);
    scheduledTo_ = ms;
  }
  int LastTickPosition() const { return lastTickPosition_.load(); }
  void SetFadeLevel(int level) { fadeLevel_.store(level); }
  int FadeLevel() const { return fadeLevel_.load(); }

  // Called when playback starts, once the positioned blocks are unpaused and
  // the clock runs (sync thread, without the lock): a recording armed to
  // start with playback starts there.
  void SetPositionedHook(std::function<void(int positionMs)> hook) { positioned_ = std::move(hook); }

  // One tick (sync thread; tests and benchmarks call it directly).
  void Tick(TickMode mode);
  // The timer's work: a normal tick and the end handling.
  void OnTimer();
  // How long playback goes on past the song end (10 s).
  void SetTailAfterEndMs(int ms) { tailAfterEndMs_ = ms; }
  // For measurements: how far (ms) the position had passed each block's
  // start when a normal tick started it; the first 4096 starts are kept.
  const std::vector<int>& StartLateness() const { return lateness_; }
  void ClearStartLateness() { lateness_.clear(); }
  // Blocks unpaused by the last tick.
  size_t LastStartedCount() const { return lastStarted_; }
  // Loading waits in a positioning tick: 10 ms each (a block that arrives
  // starts at once, not up to 100 ms later), at most 10 s in all.
  void SetLoadWait(std::chrono::milliseconds step, int attempts) {
    loadWaitStep_ = step;
    loadWaitAttempts_ = attempts;
  }

 private:
  void Start();
  void StopTimer();
  void HaltSync(bool ended);
  void CollectLocked(TickMode mode, int position, int upTo);
  // Positioning: a block moved to its offset starts only once the decoder
  // has data from there, or the mixer skips what it missed (the song's first
  // notes would start cut short on a busy machine).
  void WaitUntilDecoded(const std::vector<BlockPlayback*>& blocks);
  void ListPresentLocked();
  bool StillPresentLocked(const BlockPlayback* block) const;
  bool PrepareAtPosition(BlockPlayback& block, int position);
  void EndHandling(int position);

  CEngineMain& engine_;
  CMainSyncThread& sync_;
  platform::PeriodicTimer timer_;
  std::atomic<int> lastTickPosition_{0};
  std::atomic<int> fadeLevel_{1000};
  std::atomic<bool> timerRunning_{false};
  std::chrono::steady_clock::time_point lastTickTime_{};
  std::vector<BlockPlayback*> due_;          // sync thread only; capacity kept
  std::vector<const BlockPlayback*> present_;  // positioning only
  size_t lastStarted_ = 0;
  int scheduledTo_ = 0;  // sync thread: song ms up to which blocks were handed out
  std::vector<int> lateness_;  // capacity fixed at construction
  std::function<void(int)> positioned_;
  std::chrono::milliseconds loadWaitStep_{10};
  int loadWaitAttempts_ = 1000;
  int tailAfterEndMs_ = 10000;
};

}  // namespace engine
