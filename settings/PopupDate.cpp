/*
 * Builds the registry location and the day text used to remember when a once-a-day notice was last
 * shown, and reads, writes and compares that stored day through a RegistryStore.
 */
#include "settings/PopupDate.h"

#include "platform/Text.h"

namespace settings {

std::string ProgramRegistryKey(std::string_view siteCode, std::string_view siteArea) {
  std::string_view name;
  // The site code takes precedence: SORA and MINTO keep their own name whatever the site area is.
  if (siteCode == "SORA" || siteCode == "MINTO") {
    name = siteCode;
  } else if (siteArea == "0") {
    name = "QLN";
  } else if (siteArea == "1") {
    name = "QLNENG";
  } else {
    name = "RIDEDO";
  }
  return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quietlane\\" + std::string(name) + "\\Item";
}

std::string PopupDateText(const std::tm& localDate) {
  return platform::Format("%d%02d%02d", localDate.tm_year + 1900, localDate.tm_mon + 1, localDate.tm_mday);
}

std::string TodayPopupDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return PopupDateText(local);
}

PopupDate::PopupDate(platform::RegistryStore store, std::string registryKey)
    : store_(std::move(store)), registryKey_(std::move(registryKey)) {}

std::string PopupDate::Read() const { return store_.ReadValue(registryKey_, kPopupDateValue).value_or(""); }

bool PopupDate::Write(std::string_view dateText) {
  return store_.WriteValue(registryKey_, kPopupDateValue, dateText);
}

bool PopupDate::IsBefore(std::string_view today) const {
  // Both texts are compared as numbers, so eight-digit days order by date, e.g. 20251231 <
  // 20260101.
  return platform::ParseLeadingInt(Read()) < platform::ParseLeadingInt(today);
}

}  // namespace settings
