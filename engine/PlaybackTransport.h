// Play, pause, stop, seek and repeat of the song, the end-of-play handling
// and the position report to the UI (every 500 ms while playing, and after
// play, stop and seek).
//
// Play re-arms every loaded block on its channel, starts a song whose first
// blocks have a lead-in (pickup) at a negative position so that bar 1 falls
// on 0, and asks the sync thread to start the clock.
//
// UI thread only.
#pragma once

#include <functional>

namespace engine {

class CEngineMain;
class PlaybackScheduler;

// What Flash_SetCurrentPos shows for a song position.
struct PositionReport {
  int position = 0;
  int part = 0;
  int offset = 0;
  bool operator==(const PositionReport&) const = default;
};
PositionReport ReportFor(int positionMs, int songEndMs, int partLengthMs);

class PlaybackTransport {
 public:
  PlaybackTransport(CEngineMain& engine, PlaybackScheduler& scheduler) : engine_(engine), scheduler_(scheduler) {}

  void Play();
  void Pause();
  void Stop();
  void Seek(double seconds);
  void SetRepeat(bool on);
  // WM_ENGINE_PLAYENDED.
  void HandlePlayEnded();
  // Timer 10 and after play, stop and seek.
  void ReportPosition();

  // Ends a running recording (the recorder); none by default.
  void SetEndRecording(std::function<void()> end) { endRecording_ = std::move(end); }
  // Stop's wait for the mixer to go quiet (500 ms).
  void SetStopSettleMs(int ms) { stopSettleMs_ = ms; }

 private:
  void EndRecordingIfRunning();
  int LargestPickup();

  CEngineMain& engine_;
  PlaybackScheduler& scheduler_;
  std::function<void()> endRecording_;
  int stopSettleMs_ = 500;
};

}  // namespace engine
