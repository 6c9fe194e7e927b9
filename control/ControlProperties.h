// The control's persisted properties (FlashUIFile, FlashMsgFile, UserID),
// kept in the control's settings (config.ini, section "RiffBoxCtrl") under
// exactly those names, with the property-set version "1.0". Read back at
// construction, written at once on every change.
#pragma once

#include <string>

#include "settings/SettingsStore.h"

namespace control {

inline constexpr char kPropertySection[] = "RiffBoxCtrl";
inline constexpr char kPropertySetVersionKey[] = "PropertySetVersion";
inline constexpr char kPropertySetVersion[] = "1.0";

struct ControlProperties {
  std::string flashUIFile;
  std::string flashMsgFile;
  std::string userId;

  // A store written by another property-set version is not read.
  static ControlProperties Load(const settings::SettingsStore& store);
  // False when the settings file could not be written.
  bool Save(settings::SettingsStore& store) const;
};

}  // namespace control
