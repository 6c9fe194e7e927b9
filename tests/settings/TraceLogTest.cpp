/*
 * Checks the trace switch and its HTML logger. OptionEnablesTrace decides from the option string,
 * and EnableTrace and DisableTrace manage one shared logger that ActiveTrace returns. CPLog writes
 * nested, coloured lines to an HTML file once Create has run.
 */
#include "settings/TraceLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "platform/IniFile.h"

namespace settings {
namespace {

// Only the second character counts: "1" and "10" have a '1' only in first place, and the empty
// string has no second character.
TEST(TraceLog, OnlyASecondCharacterOneSwitchesTracingOn) {
  const struct {
    const char* option;
    bool on;
  } cases[] = {{"01", true}, {"11", true}, {"010", true}, {"1", false}, {"10", false}, {"00", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(OptionEnablesTrace(c.option), c.on) << c.option;
}

TEST(TraceLog, EnableTraceCreatesOneLoggerWithItsFile) {
  testing_support::TempDir dir;
  // The logger is shared state, so it is cleared first to keep this test apart from any earlier
  // call.
  DisableTrace();
  EXPECT_FALSE(EnableTrace("00", dir.File("log")));
  EXPECT_EQ(ActiveTrace(), nullptr);
  ASSERT_TRUE(EnableTrace("01", dir.File("log")));
  CPLog* log = ActiveTrace();
  ASSERT_NE(log, nullptr);
  // A second enable with another path still returns true but keeps the first logger and its file.
  EXPECT_TRUE(EnableTrace("01", dir.File("other")));
  EXPECT_EQ(ActiveTrace(), log);  // kept
  EXPECT_TRUE(std::filesystem::exists(log->Path()));
  // The path given to EnableTrace is the folder in which the logger makes its file.
  EXPECT_EQ(std::filesystem::path(log->Path()).parent_path(), dir.File("log"));
  DisableTrace();
  EXPECT_EQ(ActiveTrace(), nullptr);
}

TEST(TraceLog, TraceReadsAsIndentedColouredHtml) {
  testing_support::TempDir dir;
  CPLog log(dir.File("trace.html"));
  log.WriteHierarchyText(0, "before create", 0);  // dropped: not created yet
  ASSERT_TRUE(log.Create());
  // In the written hex the colour's lowest byte comes first, so 0xFF6464 appears as #6464FF. The
  // depth becomes class l0, l1 or l2, and a trailing 1 makes the text bold.
  log.WriteHierarchyText(0, "App_DoLogin", 0xFF6464);
  log.WriteHierarchyText(1, "id ==> <kim>", 0xA0A0A0);
  log.WriteHierarchyText(2, "refused", 0x6464FF, 1);
  log.WriteHierarchyText(0, "App_WriteLog", 0x64C864);
  log.WriteDateTime();
  log.WriteNormalTextNoLF("a , b", 0x646464);
  log.WriteNormalTextNoLF("\r\n", 0x646464);

  const std::string html = platform::ReadFileBytes(log.Path()).value_or("");
  EXPECT_EQ(html.find("before create"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"l0\"><span style=\"color:#6464FF\">App_DoLogin</span></div>"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"l1\"><span style=\"color:#A0A0A0\">id ==&gt; &lt;kim&gt;</span></div>"),
            std::string::npos);
  EXPECT_NE(html.find("<div class=\"l2\"><span style=\"color:#FF6464;font-weight:bold\">refused</span></div>"),
            std::string::npos);
  // Date, time and the joined arguments share one line.
  const size_t line = html.find("<div><span style=\"color:#000000\">[");
  ASSERT_NE(line, std::string::npos);
  const size_t args = html.find("<span style=\"color:#646464\">a , b</span></div>", line);
  ASSERT_NE(args, std::string::npos);
  // The first closing tag after the date is the one after "a , b", so the line stays open until
  // the CR LF text closes it.
  EXPECT_EQ(html.find("</div>", line), html.find("</div>", args));
}

}  // namespace
}  // namespace settings
