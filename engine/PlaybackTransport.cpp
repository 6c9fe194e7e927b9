/*
 * Runs the song's transport on the engine's shared flags (playing, stoppedByUser, repeat,
 * recording). Play prepares the scheduler, re-arms the ready blocks, moves a start near 0 back by
 * the largest pickup, reports that position, posts the start message to the sync thread and starts
 * the position timer. Pause and Stop halt the scheduler's sync, and Stop also ends a recording,
 * waits, rewinds to 0 and reports. HandlePlayEnded turns an end of play into a stop or, with
 * repeat on and no user stop, a fresh Play.
 */
#include "engine/PlaybackTransport.h"

#include <algorithm>
#include <thread>

#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/EngineMessages.h"
#include "engine/PlaybackScheduler.h"

namespace engine {

// The part is the position divided by the part length and the offset is the remainder: with 2000
// ms parts, 4500 gives part 2, offset 500. A position past the end is clamped to songEndMs, with
// the part before songEndMs / partLengthMs: an end of 8000 gives part 3, offset 0.
PositionReport ReportFor(int positionMs, int songEndMs, int partLengthMs) {
  // A song without parts has no part length: everything is part 0.
  if (partLengthMs <= 0) return {positionMs, 0, 0};
  if (positionMs > songEndMs) return {songEndMs, songEndMs / partLengthMs - 1, 0};
  return {positionMs, positionMs / partLengthMs, positionMs % partLengthMs};
}

// Only the first item of each track counts, and effect and Gasa tracks are skipped. Items that are
// not blocks give no pickup, so a song without pickups yields 0.
int PlaybackTransport::LargestPickup() {
  int largest = 0;
  for (const auto& track : engine_.Song().tracks) {
    if (track->IsEffect() || track->IsGasa() || track->Items().empty()) continue;
    if (const BlockPlayback* first = BlockPlayback::Of(*track->Items().front()))
      largest = std::max(largest, first->pickup);
  }
  return largest;
}

void PlaybackTransport::Play() {
  engine_.ReopenLostDevice();
  CMainSyncThread& sync = engine_.Sync();
  engine_.stoppedByUser = false;
  engine_.playing = true;
  scheduler_.SetFadeLevel(engine_.SongMasterVolume());
  // The last tick is put 10 ms before the start so that the start position itself lies after it.
  scheduler_.SetLastTickPosition(sync.SongPosition() - 10);
  for (const auto& track : engine_.Song().tracks)
    for (const auto& item : track->Items())
      if (BlockPlayback* block = BlockPlayback::Of(*item); block != nullptr && block->IsReady())
        engine_.Players().RearmBlock(*block);
  engine_.ApplyMasterGain();
  // Only a start at or near 0 gets the lead-in. With pickup 2 and 2000 ms bars the position
  // becomes -1000, and the last tick is moved along with it.
  if (sync.SongPosition() <= 10) {
    const int pickup = LargestPickup();
    if (pickup >= 1) {
      sync.SetSongPosition(-(pickup * sync.Timeline().barLengthMs / 4));
      scheduler_.SetLastTickPosition(sync.SongPosition() - 10);
    }
  }
  // The start position is reported before the clock runs, so the view shows
  // where playback begins (the lead-in) rather than wherever the clock got to.
  ReportPosition();
  sync.Thread().PostThreadMessage(platform::kThreadStartMessage);
  engine_.Loop().SetTimer(engine_.Window(), kPositionTimerId, kPositionTimerMs);
}

void PlaybackTransport::Pause() {
  engine_.playing = false;
  scheduler_.PauseSync();
  engine_.Loop().KillTimer(engine_.Window(), kPositionTimerId);
}

void PlaybackTransport::EndRecordingIfRunning() {
  if (engine_.recording && endRecording_) endRecording_();
}

void PlaybackTransport::Stop() {
  engine_.playing = false;
  engine_.stoppedByUser = true;
  scheduler_.StopSync();
  EndRecordingIfRunning();
  // This blocks the calling thread for stopSettleMs_ before the position is rewound.
  std::this_thread::sleep_for(std::chrono::milliseconds(stopSettleMs_));
  engine_.Sync().SetSongPosition(0);
  engine_.Pusher().Push("Flash_SetCurrentPos", {0, 0, 0});
}

void PlaybackTransport::Seek(double seconds) {
  // Ignored while recording. A playing song is paused around the jump and played again, so a seek
  // to near 0 gets Play's lead-in.
  if (engine_.recording) return;
  const bool wasPlaying = engine_.playing;
  if (wasPlaying) Pause();
  engine_.Sync().SetSongPosition(static_cast<int>(seconds * 1000));
  if (wasPlaying) Play();
  ReportPosition();
}

void PlaybackTransport::SetRepeat(bool on) {
  engine_.repeat = on;
  engine_.Pusher().Push("Flash_MusicRepeat", {on ? 1 : 0});
}

void PlaybackTransport::HandlePlayEnded() {
  // The timer is killed before the closing check, so it stops even when nothing else is done.
  engine_.Loop().KillTimer(engine_.Window(), kPositionTimerId);
  if (engine_.IsClosing()) return;
  EndRecordingIfRunning();
  engine_.playing = false;
  engine_.Sync().SetSongPosition(0);
  engine_.Pusher().Push("Flash_MusicStop", {});
  // Repeat follows only an end that the user did not cause. The flag is cleared afterwards so that
  // the next end is judged afresh.
  if (!engine_.stoppedByUser && engine_.repeat) {
    Play();
    engine_.Pusher().Push("Flash_MusicPlay", {});
  } else {
    engine_.Pusher().Push("Flash_SetCurrentPos", {0, 0, 0});
  }
  engine_.stoppedByUser = false;
}

void PlaybackTransport::ReportPosition() {
  const SyncTimeline timeline = engine_.Sync().Timeline();
  const PositionReport report = ReportFor(engine_.Sync().SongPosition(), timeline.songEndMs, timeline.partLengthMs);
  engine_.Pusher().Push("Flash_SetCurrentPos", {report.position, report.part, report.offset});
}

}  // namespace engine
