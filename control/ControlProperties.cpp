/*
 * Keeps the three properties in one settings section, stamped with a property-set version so that
 * a store from another version is ignored on load.
 */
#include "control/ControlProperties.h"

namespace control {

ControlProperties ControlProperties::Load(const settings::SettingsStore& store) {
  ControlProperties properties;
  // A missing or different version stamp returns all three fields empty.
  if (store.ReadText(kPropertySection, kPropertySetVersionKey, "") != kPropertySetVersion) return properties;
  properties.flashUIFile = store.ReadText(kPropertySection, "FlashUIFile", "");
  properties.flashMsgFile = store.ReadText(kPropertySection, "FlashMsgFile", "");
  properties.userId = store.ReadText(kPropertySection, "UserID", "");
  return properties;
}

bool ControlProperties::Save(settings::SettingsStore& store) const {
  // A line break would end the settings line early: such a value stays in
  // memory only.
  const auto write = [&store](const char* key, const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) return false;
    return store.WriteText(kPropertySection, key, value);
  };
  bool written = store.WriteText(kPropertySection, kPropertySetVersionKey, kPropertySetVersion);
  // The write comes before `&& written`, so every key is still tried after an earlier failure; the
  // result is false if any write failed or any value held a line break.
  written = write("FlashUIFile", flashUIFile) && written;
  written = write("FlashMsgFile", flashMsgFile) && written;
  written = write("UserID", userId) && written;
  return written;
}

}  // namespace control
