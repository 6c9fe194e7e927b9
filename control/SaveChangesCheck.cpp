/*
 * Asks whether to save a non-empty song and, on Yes, writes it as protected song text to an unused
 * file name in the default folder.
 */
#include "control/SaveChangesCheck.h"

#include "engine/CEngineMain.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "settings/MessageKeys.h"
#include "song/SongFiles.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace control {

std::string UnusedSongFilePath(const std::string& folder, const std::string& title) {
  std::string name;
  // Path separators, NUL and line breaks become '_', so "Rock/Pop" becomes "Rock_Pop".
  for (const char c : title) name += (c == '/' || c == '\\' || c == '\0' || c == '\n' || c == '\r') ? '_' : c;
  // "." and ".." would name folders, so they take the default name, as an empty title does.
  if (name.empty() || name == "." || name == "..") name = "RiffBox song";
  for (int n = 1;; ++n) {
    const std::string candidate =
        platform::JoinPath(folder, name + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".rbw");
    if (!platform::FileExists(candidate)) return candidate;
  }
}

bool SaveChangesCheck::Run() {
  const song::SongDocument& song = core_.Song();
  if (song.parts.empty() && song.tracks.empty()) return true;
  const int answer = messages_.ShowMessageDialog(settings::msg::kAskSaveChanges, settings::MessageType::YesNo);
  if (answer == settings::kResultNo) return true;
  // Any answer other than Yes or No, such as a closed dialog, returns false.
  if (answer != settings::kResultYes) return false;
  return SaveAsNewFile();
}

bool SaveChangesCheck::SaveAsNewFile() {
  const std::string folder = store_.GetDefaultFolder();
  const std::string path = UnusedSongFilePath(folder, core_.Song().header.title);
  song::SongTextWriteOptions options;
  options.siteCode = siteCode_;
  const std::string text = song::BuildSongText(core_.Song(), options);
  // A folder that cannot be created or a file that cannot be written is reported with its path,
  // and savedPath_ stays unchanged.
  if (!platform::CreateFolderPath(folder) || !platform::WriteFileAtomically(path, song::ProtectSongText(text))) {
    messages_.ShowServiceError(path, song::kMessageFileNotWritable, settings::kNoServiceState,
                               settings::Delivery::Send);
    return false;
  }
  savedPath_ = path;
  return true;
}

}  // namespace control
