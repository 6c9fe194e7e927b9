// Sections and keys of the main config.ini and of the language folder's
// config.ini, for the code that reads or writes them.
#pragma once

#include <string_view>

namespace settings::config {

inline constexpr std::string_view kGeneral = "GENERAL";
inline constexpr std::string_view kSiteArea = "sitearea";
inline constexpr std::string_view kLanguage = "language";
// Kept by the browser pop-up page (daily pop-up blocked).
inline constexpr std::string_view kPopupBlock = "popupblock";

inline constexpr std::string_view kOptions = "OPTIONS";
inline constexpr std::string_view kPrePlayVolume = "PrePlayVolume";
inline constexpr std::string_view kRecordingOffset = "RecordingOffset";
inline constexpr std::string_view kMessageHost = "RIFFBOX_DB_URL";
inline constexpr std::string_view kMessagePort = "RIFFBOX_PORT";
inline constexpr std::string_view kSoundHost = "RIFFBOX_PUMP_URL";
inline constexpr std::string_view kSoundPort = "RIFFBOX_PUMP_PORT";
inline constexpr std::string_view kWebHost = "RIFFBOX_URL";
inline constexpr std::string_view kExportHost = "RIFFBOX_EXPORT_URL";
inline constexpr std::string_view kMasterVolume = "MasterVolume";
inline constexpr std::string_view kUserMasterVolume = "UserMasterVolume";
inline constexpr std::string_view kEffectTrackSnap = "EffectTrackSnap";
inline constexpr std::string_view kBalloonTip = "BalloonTip";
// The key of the saved-account file (16 ASCII characters).
inline constexpr std::string_view kAccountKey = "AccountKey";
// Extra account fields for which an empty option text grants every
// permission, separated by ",".
inline constexpr std::string_view kFullAccessAccounts = "FullAccessAccounts";
// The word the record server's one-time pass is hashed with.
inline constexpr std::string_view kRecordPassWord = "RecordPassWord";

// The UI movies keep their own variables in this section.
inline constexpr std::string_view kFlashVariables = "FLASHUI_ONLY_USING_VARIABLE";

inline constexpr std::string_view kDefaultSetting = "DEFAULT_SETTING";
inline constexpr std::string_view kDefaultFolder = "DEFAULT_FOLDER";

// Language folder's config.ini: sound cache size limits in bytes.
inline constexpr std::string_view kWaveFolderSize = "WAVE_FOLDERSIZE";
inline constexpr std::string_view kMaxSize = "maxsize";
inline constexpr std::string_view kMinSize = "minsize";

}  // namespace settings::config
