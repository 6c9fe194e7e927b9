// The settings the engine copies at start-up. Reading them also writes the
// clamped preview volume and recording offset back to config.ini.
#pragma once

#include <optional>
#include <string>

#include "settings/SettingsStore.h"

namespace settings {

inline constexpr int kMaxPrePlayVolume = 1000;
inline constexpr int kMaxRecordingOffsetMs = 2000;

struct StartupSettings {
  std::string siteArea = "0";  // "0" Korean service, "1" English, other Japanese
  long long languageIndex = 0;
  int prePlayVolume = 1000;   // 0..1000
  int recordingOffsetMs = 0;  // -2000..2000
  // Server overrides; empty when the built-in value stays in force.
  std::optional<std::string> messageHost;
  std::optional<int> messagePort;
  std::optional<std::string> soundHost;
  std::optional<int> soundPort;
  std::optional<std::string> webHost;
  std::optional<std::string> exportHost;
  int masterVolume = 1000;
  int userMasterVolume = 1000;
  int effectTrackSnap = 0;
};

StartupSettings ReadStartupSettings(SettingsStore& store);

int ClampPrePlayVolume(long long volume);
int ClampRecordingOffset(long long offsetMs);

}  // namespace settings
