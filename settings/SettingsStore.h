// The control's settings files and folders. config.ini beside the control is
// read on every use and written at once (no settings object in memory apart
// from the default folder, which is fixed for the process once found).
// Used from the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Where the settings live. Tests point these at a temporary folder.
struct SettingsFolders {
  std::string module;     // the control's own folder: config.ini, catalogues, work folder
  std::string documents;  // the user's documents folder; "" when unknown
  std::string home;       // last resort for the default folder
  std::string userCache;  // the user's cache root (downloaded sounds)
};

// The folders of the module this library is linked into, and of this user.
SettingsFolders SettingsFoldersOfThisModule();

// Language index -> catalogue folder name: 0 "kor_ini", 1 "eng_ini",
// 2 "jpn_ini", anything else "kor_ini".
std::string_view LanguageFolderName(long long languageIndex);

struct CacheSizeLimits {
  uint64_t maxBytes;  // trim when the cache grows past this
  uint64_t minBytes;  // trim down to this
};

// Title of the default-folder picker.
inline constexpr std::string_view kChooseDefaultFolderTitle =
    "기본 폴더를 선택해 주세요\n폴더 변경후 프로그램을 다시 실행해야 적용됩니다. ";

// Asks the user for a folder: (title, start folder) -> chosen path, "" when cancelled.
using FolderPicker = std::function<std::string(std::string_view title, std::string_view startFolder)>;

class SettingsStore {
 public:
  explicit SettingsStore(SettingsFolders folders);

  const std::string& ModuleFolder() const { return folders_.module; }
  std::string MainConfigPath() const;
  std::string LanguageFolder(long long languageIndex) const;
  // The language folder of GENERAL/language.
  std::string LanguageFolder() const;
  std::string CatalogPath() const;  // msg.ini of the current language
  std::string PreferencePath() const;
  std::string ShortcutListPath() const;
  std::string WorkFolder() const;   // temporary render and preview files
  std::string CacheFolder() const;  // downloaded sound packages
  std::string RecordFolder();       // takes: default folder + "/record"
  std::string RequestLogPath() const;
  std::string EmergencySongPath() const;
  std::string TraceFolder() const;

  // Main config.ini. ReadInt reads the leading digits as atoi does and gives
  // the default only for a missing key.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;
  std::string ReadText(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  bool WriteText(std::string_view section, std::string_view key, std::string_view text);
  bool WriteInt(std::string_view section, std::string_view key, long long value);

  long long LanguageIndex() const;
  bool SetLanguageIndex(long long languageIndex);

  // The UI movies' own variables (FLASHUI_ONLY_USING_VARIABLE), values cut to
  // 1023 UTF-16 units. A name or value that would break the file's lines
  // (line breaks, '=', brackets) is refused.
  std::string ReadFlashVariable(std::string_view name) const;
  bool WriteFlashVariable(std::string_view name, std::string_view value);

  // Language folder's config.ini.
  CacheSizeLimits ReadCacheSizeLimits() const;

  // The user's folder for songs, recordings and exports.
  std::string GetDefaultFolder();
  // A non-empty path must exist and is stored as given; an empty path stores
  // documents + "/RiffBox" (created). False when nothing could be stored.
  // Takes effect at the next start (GetDefaultFolder keeps its value).
  bool SetDefaultFolder(const std::string& path);
  std::string ChooseDefaultFolder(const FolderPicker& picker);

 private:
  std::optional<std::string> CreateRiffBoxFolderIn(const std::string& parent) const;

  SettingsFolders folders_;
  std::optional<std::string> defaultFolder_;
};

}  // namespace settings
