// Vocal takes recorded against the playing song into the record track.
//
// StartRecording (App_MusicRecord) runs the checks and questions, creates
// the record buffer (record channel count x seconds to the song end + 1 s of
// 16-bit frames), sets the recording flag and plays; the positioning tick of
// the sync thread then starts the input on the same tick as the blocks
// (OnPositioned). StopRecording (Stop, the end of play) writes the buffer to
// "~<guid>.wav" in the record folder and adds it as the record track's take
// at the position where recording began, moved by the recording offset; a
// negative start trims the take's beginning.
//
// Threads: everything on the UI thread except OnPositioned (sync thread).
// The start lock keeps the input's start and the buffer's release apart.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sound/Output.h"
#include "sound/Result.h"

class CData_Track;

namespace sound {
class Sound;
}

namespace engine {

class CEngineMain;

// The take's place on the record track for a recording that began at
// `recordStartSeconds` (offset included) and lasted `lengthMs`.
struct TakePlacement {
  int startMs = 0;
  double lengthMs = 0;
};
TakePlacement PlaceTake(double recordStartSeconds, double lengthMs);
// Bytes of the record buffer for a recording from `positionMs` to the song end.
long long RecordBufferBytes(int channels, int songEndMs, int positionMs);

class SongRecorder {
 public:
  explicit SongRecorder(CEngineMain& engine);
  ~SongRecorder();
  SongRecorder(const SongRecorder&) = delete;
  SongRecorder& operator=(const SongRecorder&) = delete;

  void StartRecording();
  void StopRecording();

  // The record track: the one chosen in the track list, else the last track
  // with id "14"; -1 without one.
  int FindRecordTrack() const;
  bool TrackHasTake(int track) const;
  // Removes the track's take with its WAV file and tells the UI.
  bool DeleteTake(int track);
  // Adds a record track behind the daily recording notice: once a day the
  // notice is shown first and a decline adds nothing; an accepted notice
  // stores today in PopupDate. The new index, or -1.
  int AddRecordTrackAfterNotice();
  // App_IsRecordActiveTrack.
  bool IsRecordingTrack(int track) const;

  // Sync thread, positioning tick under the sync lock.
  void OnPositioned(int positionMs);
  // UI thread: the input could not start (WM_ENGINE_RECORDFAILED).
  void HandleStartFailure(sound::Result result);
  // UI thread: the record device went away mid-take; the take so far is kept.
  void HandleInputLost();

  // Before the sound system goes: the buffer is released with it.
  void DropBuffer() { ReleaseBuffer(); }

  // Seconds of song position where the running take begins.
  double RecordStartSeconds() const { return recordStart_.load(); }
  // The partner edition's microphone choice: the input devices, and the one
  // to record from (0 = the default input).
  std::vector<std::string> MicrophoneNames() const;
  bool SelectMicrophone(int driver);

 private:
  bool PartnerEdition() const;
  bool PartnerChecksRefuse();
  bool OtherTracksAudible() const;
  void AskToAddRecordTrack();
  void ReleaseBuffer();
  void AddTake(int track, const std::string& fileName, const TakePlacement& placement, int channels);
  void ShowError(int code, const std::string& detail);

  CEngineMain& engine_;
  std::mutex startLock_;
  sound::Sound* buffer_ = nullptr;  // under startLock_ once armed
  std::atomic<bool> armed_{false};
  std::atomic<bool> started_{false};
  std::atomic<double> recordStart_{0};
  std::atomic<int> recordOffset_{0};
  int channels_ = 2;
  int trackAtStart_ = -1;
};

}  // namespace engine
