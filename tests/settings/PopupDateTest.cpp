/*
 * Checks how popup dates are stored per program key in a file-backed registry and compared by day,
 * as eight-digit year-month-day text.
 */
#include "settings/PopupDate.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace settings {
namespace {

TEST(PopupDate, RegistryKeyFollowsSiteAndSiteArea) {
  const struct {
    const char* site;
    const char* area;
    const char* name;
  } cases[] = {{"QLN", "0", "QLN"},     {"QLN", "1", "QLNENG"},  {"QLNENG", "1", "QLNENG"},
               {"QLN", "2", "RIDEDO"},  {"SORA", "0", "SORA"},   {"MINTO", "1", "MINTO"}};
  for (const auto& c : cases) {
    // The key name comes from the site and site area together; some pairs rename the site and
    // others keep the site name.
    EXPECT_EQ(ProgramRegistryKey(c.site, c.area),
              std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quietlane\\") + c.name + "\\Item");
  }
}

TEST(PopupDate, StoredPerSiteKeyAndComparedByDay) {
  testing_support::TempDir dir;
  const platform::RegistryStore registry(dir.File("config/RiffBox/registry.ini"));
  PopupDate korean(registry, ProgramRegistryKey("QLN", "0"));
  PopupDate english(registry, ProgramRegistryKey("QLN", "1"));

  EXPECT_EQ(korean.Read(), "");
  // An empty stored date counts as before any day.
  EXPECT_TRUE(korean.IsBefore("20261211"));  // never shown
  ASSERT_TRUE(korean.Write("20261211"));
  EXPECT_EQ(korean.Read(), "20261211");
  EXPECT_FALSE(korean.IsBefore("20261211"));
  EXPECT_TRUE(korean.IsBefore("20261212"));
  EXPECT_EQ(english.Read(), "");

  std::tm day{};
  day.tm_year = 2027 - 1900;
  day.tm_mon = 0;
  day.tm_mday = 5;
  // Month and day are zero-padded; tm_mon counts from 0.
  EXPECT_EQ(PopupDateText(day), "20270105");
  EXPECT_EQ(TodayPopupDateText().size(), 8u);
}

}  // namespace
}  // namespace settings
