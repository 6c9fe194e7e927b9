// What the song file flows ask of the control around them: questions and
// dialogs for the user, the remembered song folder, and the server slot and
// new-song flows that a document name may lead to.
#pragma once

#include <optional>
#include <string>

namespace song {

// Save dialog: default extension "rbw", hide read-only, confirm overwrite.
inline constexpr const char* kSongFileFilter = "Data Files (*.rbw)|*.rbw|All Files (*.*)|*.*||";
inline constexpr const char* kSongFileExtension = "rbw";

class SongFileHost {
 public:
  virtual ~SongFileHost() = default;
  // The control's save-changes question; false when the user cancels.
  virtual bool AskSaveChanges() = 0;
  // Save dialog starting in startFolder; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSavePath(const std::string& startFolder) = 0;
  virtual std::string LastSongFolder() = 0;
  virtual void SetLastSongFolder(const std::string& folder) = 0;
  // Loads server song slot `slot` (decimal digits).
  virtual void LoadServerSlot(const std::string& slot) = 0;
  virtual void SetExportMode(const std::string& mode) = 0;
  // The control's new-song start flow.
  virtual void StartNewSong() = 0;
};

}  // namespace song
