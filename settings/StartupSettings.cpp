/*
 * Collects the start-up values from config.ini through SettingsStore: site and language, the
 * clamped preview volume and recording offset (both written back), optional server overrides from
 * the options section, and three plain integer settings.
 */
#include "settings/StartupSettings.h"

#include <algorithm>

#include "platform/Text.h"
#include "settings/ConfigKeys.h"

namespace settings {
namespace {

std::optional<std::string> TextOverride(const SettingsStore& store, std::string_view key) {
  // Surrounding blanks are trimmed, so a value of only spaces counts as no override.
  std::string value = platform::Trim(store.ReadText(config::kOptions, key, ""));
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<int> IntOverride(const SettingsStore& store, std::string_view key) {
  const int value = store.ReadInt(config::kOptions, key, 0);
  // 0, whether stored or missing, means no override, so a port of 0 cannot be set.
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

int ClampPrePlayVolume(long long volume) {
  // E.g. 1500 becomes 1000 and -5 becomes 0.
  return static_cast<int>(std::clamp<long long>(volume, 0, kMaxPrePlayVolume));
}

int ClampRecordingOffset(long long offsetMs) {
  // E.g. -3000 becomes -2000 and 2500 becomes 2000.
  return static_cast<int>(std::clamp<long long>(offsetMs, -kMaxRecordingOffsetMs, kMaxRecordingOffsetMs));
}

StartupSettings ReadStartupSettings(SettingsStore& store) {
  StartupSettings s;
  s.siteArea = store.ReadText(config::kGeneral, config::kSiteArea, "0");
  s.languageIndex = store.LanguageIndex();

  // Write failures are ignored: the clamped values are used either way.
  s.prePlayVolume = ClampPrePlayVolume(store.ReadInt(config::kOptions, config::kPrePlayVolume, kMaxPrePlayVolume));
  (void)store.WriteInt(config::kOptions, config::kPrePlayVolume, s.prePlayVolume);
  // A missing offset reads as 0, and the clamped value is written back even when it is unchanged.
  s.recordingOffsetMs = ClampRecordingOffset(store.ReadInt(config::kOptions, config::kRecordingOffset, 0));
  (void)store.WriteInt(config::kOptions, config::kRecordingOffset, s.recordingOffsetMs);

  s.messageHost = TextOverride(store, config::kMessageHost);
  s.messagePort = IntOverride(store, config::kMessagePort);
  s.soundHost = TextOverride(store, config::kSoundHost);
  s.soundPort = IntOverride(store, config::kSoundPort);
  s.webHost = TextOverride(store, config::kWebHost);
  s.exportHost = TextOverride(store, config::kExportHost);

  s.masterVolume = store.ReadInt(config::kOptions, config::kMasterVolume, 1000);
  s.userMasterVolume = store.ReadInt(config::kOptions, config::kUserMasterVolume, 1000);
  s.effectTrackSnap = store.ReadInt(config::kOptions, config::kEffectTrackSnap, 0);
  return s;
}

}  // namespace settings
