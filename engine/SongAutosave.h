// Autosave of the open song for recovery after a crash or a kill.
//
// While the song has unsaved changes, its text and the take files it names
// go to a new recovery file once the text has differed from the last one for
// the interval (60 s); the newest five stay. When the song is saved (or
// another one loaded) the song is no longer modified and the files go. At the
// program's end an unsaved song is written once more and kept; a saved one
// leaves none behind. Files found at the next start mean the last session
// ended with unsaved changes: the user is offered the newest readable one,
// with its time; damaged ones are reported and skipped.
//
// Off without a folder (tools, tests that do not ask for it). The crash
// handler's emergency song is separate and untouched. UI thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/RecoveryFiles.h"

namespace engine {

class CEngineMain;

class SongAutosave {
 public:
  using Clock = std::chrono::steady_clock;

  SongAutosave(CEngineMain& engine, std::string folder, Clock::duration interval)
      : engine_(engine), files_(std::move(folder)), interval_(interval), enabled_(!files_.Folder().empty()) {}

  // From the core's periodic timer. Does nothing until the restore offer
  // has been made, so that the last session's files wait for the user.
  void Tick(Clock::time_point now = Clock::now());
  // Writes the song now when it has unsaved changes not yet written.
  void SaveNow();
  // At start, once the main movie is ready: offers the newest recovery file
  // after a session that ended with unsaved changes. True when a song was
  // restored (it stays modified, so that quitting asks to save it).
  bool OfferRestore();
  // The program's end.
  void Close();

  RecoveryFiles& Files() { return files_; }
  bool Enabled() const { return enabled_; }

 private:
  void Report(const std::string& text);

  CEngineMain& engine_;
  RecoveryFiles files_;
  Clock::duration interval_;
  bool enabled_;
  bool offered_ = false;
  bool haveFiles_ = false;  // recovery files of this session exist
  std::string lastWritten_;
  std::optional<Clock::time_point> dirtySince_;
};

}  // namespace engine
