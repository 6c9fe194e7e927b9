/*
 * Maps the SettingsFolders onto fixed file and folder paths, and reads or writes config.ini values
 * through a fresh IniFile on every call, so nothing but the default folder is held in memory.
 * Names for the free-form flash variables are screened so they cannot break the file's line
 * structure. The default folder is resolved once: a stored folder that no longer exists is
 * replaced by a newly created RiffBox folder, and the result is cached in defaultFolder_ for the
 * life of the object.
 */
#include "settings/SettingsStore.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/ConfigKeys.h"

namespace settings {
namespace {

constexpr size_t kMaxFlashVariableUnits = 1023;
constexpr std::string_view kRiffBoxFolderName = "RiffBox";

// Anchor for locating the module that holds this library.
void ModuleAnchor() {}

// Refuses names that are blank after trimming, that contain '=', a line break or a bracket
// anywhere, or whose first non-blank character is ';'. For example, " ;x" and "a=b" are both
// refused.
bool IsSafeIniName(std::string_view name) {
  if (platform::TrimView(name).empty()) return false;
  if (name.find_first_of("=\r\n[]") != std::string_view::npos) return false;
  return platform::TrimView(name).front() != ';';
}

}  // namespace

SettingsFolders SettingsFoldersOfThisModule() {
  SettingsFolders folders;
  // The address of a function in this library identifies the module whose folder holds config.ini
  // and the catalogues.
  folders.module = platform::ModuleFolderOf(reinterpret_cast<const void*>(&ModuleAnchor));
  folders.documents = platform::DocumentsFolder();
  folders.home = platform::HomeFolder();
  folders.userCache = platform::CacheFolder();
  return folders;
}

std::string_view LanguageFolderName(long long languageIndex) {
  switch (languageIndex) {
    case 1:
      return "eng_ini";
    case 2:
      return "jpn_ini";
    default:
      return "kor_ini";
  }
}

SettingsStore::SettingsStore(SettingsFolders folders) : folders_(std::move(folders)) {}

std::string SettingsStore::MainConfigPath() const { return platform::JoinPath(folders_.module, "config.ini"); }

std::string SettingsStore::LanguageFolder(long long languageIndex) const {
  return platform::JoinPath(folders_.module, LanguageFolderName(languageIndex));
}

std::string SettingsStore::LanguageFolder() const { return LanguageFolder(LanguageIndex()); }

std::string SettingsStore::CatalogPath() const { return platform::JoinPath(LanguageFolder(), "msg.ini"); }

std::string SettingsStore::PreferencePath() const {
  return platform::JoinPath(folders_.module, "preference.xml");
}

std::string SettingsStore::ShortcutListPath() const {
  return platform::JoinPath(folders_.module, "ShortCutList.xml");
}

std::string SettingsStore::WorkFolder() const { return platform::JoinPath(folders_.module, "wave/temp"); }

std::string SettingsStore::CacheFolder() const {
  // Per user: the shared /tmp would let other users plant sound packages.
  return platform::JoinPath(folders_.userCache, "RiffBox/wave/temp");
}

std::string SettingsStore::RecordFolder() { return platform::JoinPath(GetDefaultFolder(), "record"); }

std::string SettingsStore::RequestLogPath() const { return platform::JoinPath(folders_.module, "404.log"); }

std::string SettingsStore::EmergencySongPath() const {
  return platform::JoinPath(folders_.module, "RiffBox.tmp");
}

std::string SettingsStore::TraceFolder() const { return platform::JoinPath(folders_.module, "log"); }

int SettingsStore::ReadInt(std::string_view section, std::string_view key, int defaultValue) const {
  const long long value = platform::IniFile(MainConfigPath()).GetInt(section, key, defaultValue);
  // Values beyond the int range are pinned, e.g. 3000000000 reads as INT32_MAX rather than
  // wrapping.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

std::string SettingsStore::ReadText(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  return platform::IniFile(MainConfigPath()).GetString(section, key, defaultValue);
}

bool SettingsStore::WriteText(std::string_view section, std::string_view key, std::string_view text) {
  platform::IniFile ini(MainConfigPath());
  return ini.WriteString(section, key, text);
}

bool SettingsStore::WriteInt(std::string_view section, std::string_view key, long long value) {
  platform::IniFile ini(MainConfigPath());
  return ini.WriteInt(section, key, value);
}

long long SettingsStore::LanguageIndex() const {
  return platform::ParseLeadingInt(ReadText(config::kGeneral, config::kLanguage, "0"));
}

bool SettingsStore::SetLanguageIndex(long long languageIndex) {
  return WriteInt(config::kGeneral, config::kLanguage, languageIndex);
}

std::string SettingsStore::ReadFlashVariable(std::string_view name) const {
  if (!IsSafeIniName(name)) return {};
  // A refused name reads as "", exactly like a missing key.
  return platform::CutToUtf16Units(ReadText(config::kFlashVariables, name, ""), kMaxFlashVariableUnits);
}

bool SettingsStore::WriteFlashVariable(std::string_view name, std::string_view value) {
  // A line break in the value would start a new line in the file, so such a value is refused along
  // with unsafe names.
  if (!IsSafeIniName(name) || value.find_first_of("\r\n") != std::string_view::npos) return false;
  return WriteText(config::kFlashVariables, name, value);
}

CacheSizeLimits SettingsStore::ReadCacheSizeLimits() const {
  platform::IniFile ini(platform::JoinPath(LanguageFolder(), "config.ini"));
  auto readBytes = [&](std::string_view key, std::string_view fallback) {
    const long long value = platform::ParseLeadingInt(ini.GetString(config::kWaveFolderSize, key, fallback));
    // Non-positive values become 0; the fallback texts are passed to GetString as its default.
    return value > 0 ? static_cast<uint64_t>(value) : 0;
  };
  return CacheSizeLimits{readBytes(config::kMaxSize, "314572800"), readBytes(config::kMinSize, "104857600")};
}

std::string SettingsStore::GetDefaultFolder() {
  // The value is cached after the first call, so a later SetDefaultFolder does not change it until
  // a new store is built.
  if (defaultFolder_) return *defaultFolder_;
  std::string folder = ReadText(config::kDefaultSetting, config::kDefaultFolder, "");
  if (folder.empty() || !platform::FolderExists(folder)) {
    // This stores a fresh RiffBox folder and reads it back from the file. If nothing could be
    // stored, home is used, or "/" when home is unknown, and this fallback is cached too.
    if (SetDefaultFolder("")) {
      folder = ReadText(config::kDefaultSetting, config::kDefaultFolder, "");
    } else {
      folder = folders_.home.empty() ? "/" : folders_.home;
    }
  }
  defaultFolder_ = folder;
  return folder;
}

std::optional<std::string> SettingsStore::CreateRiffBoxFolderIn(const std::string& parent) const {
  // An empty parent, such as an unknown documents folder, yields nothing, so the caller falls
  // through to the module folder.
  if (parent.empty()) return std::nullopt;
  const std::string folder = platform::JoinPath(parent, kRiffBoxFolderName);
  if (!platform::CreateFolderPath(folder)) return std::nullopt;
  return folder;
}

bool SettingsStore::SetDefaultFolder(const std::string& path) {
  std::string chosen;
  if (!path.empty()) {
    if (!platform::FolderExists(path)) return false;
    chosen = path;
  } else {
    // The documents folder is tried first, then the module folder; only the first folder that can
    // be created is stored.
    std::optional<std::string> created = CreateRiffBoxFolderIn(folders_.documents);
    if (!created) created = CreateRiffBoxFolderIn(folders_.module);
    if (!created) return false;
    chosen = *created;
  }
  return WriteText(config::kDefaultSetting, config::kDefaultFolder, chosen);
}

std::string SettingsStore::ChooseDefaultFolder(const FolderPicker& picker) {
  // An empty picker returns "" as if the user cancelled. Otherwise the picker starts at the
  // current default folder, and its answer is returned without being stored.
  if (!picker) return {};
  return picker(kChooseDefaultFolderTitle, GetDefaultFolder());
}

}  // namespace settings
