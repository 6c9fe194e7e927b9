// The save-changes check before the song is dropped (the program closes, or
// another song replaces it): a song with parts or tracks may hold work that
// is not saved yet, so the user is asked ("savechange"). Yes saves it as a
// new song file in the user's RiffBox folder (never over another file); No
// drops it. A save that fails shows why and keeps the song (and the program)
// where it is: nothing is lost. UI thread only.
#pragma once

#include <string>

#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"

namespace engine {
class CEngineMain;
}

namespace control {

class SaveChangesCheck {
 public:
  SaveChangesCheck(engine::CEngineMain& core, const settings::MessageReporter& messages,
                   settings::SettingsStore& store, std::string siteCode)
      : core_(core), messages_(messages), store_(store), siteCode_(std::move(siteCode)) {}

  // True when the song may be dropped.
  bool Run();
  // Where Run saved the song ("" when it did not).
  const std::string& savedPath() const { return savedPath_; }

 private:
  bool SaveAsNewFile();

  engine::CEngineMain& core_;
  const settings::MessageReporter& messages_;
  settings::SettingsStore& store_;
  std::string siteCode_;
  std::string savedPath_;
};

// "<folder>/<title>.rbw", or "<title> (2).rbw" ... when taken; characters a
// file name cannot hold become '_'; an empty title is "RiffBox song".
std::string UnusedSongFilePath(const std::string& folder, const std::string& title);

}  // namespace control
