// The "PopupDate" registry value: the day a once-a-day notice was last shown,
// kept under the program's registry key of the current site.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"

namespace settings {

inline constexpr std::string_view kPopupDateValue = "PopupDate";

// "HKEY_LOCAL_MACHINE\SOFTWARE\Quietlane\<name>\Item": SORA and MINTO have
// their own key; otherwise site area "0" is QLN, "1" QLNENG, any other RIDEDO.
std::string ProgramRegistryKey(std::string_view siteCode, std::string_view siteArea);

// "%d%02d%02d" of a local date, e.g. "20261211".
std::string PopupDateText(const std::tm& localDate);
std::string TodayPopupDateText();

class PopupDate {
 public:
  PopupDate(platform::RegistryStore store, std::string registryKey);

  // "" when never stored.
  std::string Read() const;
  bool Write(std::string_view dateText);
  // True when the stored day is earlier than `today` (also when none is stored).
  bool IsBefore(std::string_view today) const;

 private:
  platform::RegistryStore store_;
  std::string registryKey_;
};

}  // namespace settings
