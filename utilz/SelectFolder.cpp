#include "utilz/PebbleUtilz.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "utilz/FolderPicker.h"

namespace {

// The per-user profile store of the six-argument form: one INI file shared by
// every program that uses this library.
std::string ProfileStorePath() {
  return platform::JoinPath(platform::JoinPath(platform::ConfigFolder(), "PebbleUtilz"), "profile.ini");
}

// Longer than kPebbleMaxPath chars (the null pointer counts as empty).
bool IsTooLong(const char* text) {
  return text != nullptr && strnlen(text, kPebbleMaxPath + 1) > static_cast<size_t>(kPebbleMaxPath);
}

// Shows the picker and fills outPath (already cleared). The path must fit
// whole: a cut path would name some other folder.
bool PickInto(const std::string& initialFolder, char* outPath, const char* title) {
  const std::optional<utilz::FolderPicker> picker = utilz::FolderPicker::Find();
  if (!picker) return false;
  const std::optional<std::string> picked = picker->Pick(initialFolder, title != nullptr ? title : "");
  if (!picked || picked->size() >= static_cast<size_t>(kPebbleMaxPath)) return false;
  std::memcpy(outPath, picked->c_str(), picked->size() + 1);
  return outPath[0] != '\0';
}

}  // namespace

bool SelectFolder(const char* initialFolder, char* outPath, void* /*ownerWindow*/, const char* title,
                  unsigned int /*flags: every picker here returns file-system folders only*/) {
  if (outPath == nullptr || IsTooLong(initialFolder)) return false;
  std::memset(outPath, 0, kPebbleMaxPath);
  return PickInto(initialFolder != nullptr ? initialFolder : "", outPath, title);
}

bool SelectFolder(const char* profileSection, char* outPath, void* /*ownerWindow*/, const char* title,
                  unsigned int /*flags*/, const char* profileKey) {
  if (outPath == nullptr || profileSection == nullptr || profileKey == nullptr) return false;
  if (strnlen(profileSection, kPebbleMaxPath + 1) > static_cast<size_t>(kPebbleMaxPath)) return false;
  platform::IniFile profile(ProfileStorePath());
  const std::string storedFolder = profile.GetString(profileSection, profileKey, "");
  if (storedFolder.size() > static_cast<size_t>(kPebbleMaxPath)) return false;
  std::memset(outPath, 0, kPebbleMaxPath);
  if (!PickInto(storedFolder, outPath, title)) return false;
  // The pick stands even when it cannot be remembered.
  if (platform::CreateFolderPath(platform::ParentFolder(profile.Path()))) {
    (void)profile.WriteString(profileSection, profileKey, outPath);
  }
  return true;
}

bool SelectSaveFile(const char* initialPath, char* outPath, void* /*ownerWindow*/, const char* title) {
  errno = 0;
  if (outPath == nullptr || IsTooLong(initialPath)) return false;
  std::memset(outPath, 0, kPebbleMaxPath);
  const std::optional<utilz::FolderPicker> picker = utilz::FolderPicker::Find();
  if (!picker) {
    const bool installed = utilz::FolderPicker::Installed();
    errno = installed ? 0 : ENOENT;  // set last: the look-up's own calls change errno
    return false;
  }
  const std::optional<std::string> picked =
      picker->PickSaveFile(initialPath != nullptr ? initialPath : "", title != nullptr ? title : "");
  errno = 0;  // a cancel is no error
  if (!picked || picked->size() >= static_cast<size_t>(kPebbleMaxPath)) return false;
  std::memcpy(outPath, picked->c_str(), picked->size() + 1);
  return outPath[0] != '\0';
}
