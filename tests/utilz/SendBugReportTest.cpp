/*
 * Tests that SendBugReport posts a multipart form to the BugReportUrl read from
 * PebbleUtilz/profile.ini, which sits under a temporary XDG_CONFIG_HOME. A local RawServer gives a
 * fixed HTTP answer and keeps the request head and body for the checks. The first test checks the
 * form fields and the attached dump file. The second checks that a failed post, with no desktop
 * session, is reported on stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/RawServer.h"
#include "utilz/PebbleUtilz.h"

namespace {

using ::testing::HasSubstr;

TEST(SendBugReport, PostsTheFormWithTheDumpFileToTheConfiguredAddress) {
  testing_support::TempDir dir;
  // Pointing XDG_CONFIG_HOME at the temporary folder makes the profile written below the one
  // SendBugReport reads, and leaves the real user config alone.
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  // With DISPLAY and WAYLAND_DISPLAY unset there is no desktop session, so any message
  // SendBugReport shows goes to stderr rather than a dialog.
  testing_support::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testing_support::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  // Port 0 lets the server choose a free port, which is read back with port() to build the URL;
  // readBody keeps the posted body for lastBody().
  testing_support::RawServer server(testing_support::HttpAnswer(200, "OK"), 0, /*readBody=*/true);
  ASSERT_TRUE(platform::CreateFolderPath(dir.File("PebbleUtilz")));
  ASSERT_TRUE(platform::IniFile(dir.File("PebbleUtilz/profile.ini"))
                  .WriteString("PebbleUtilz", "BugReportUrl",
                               "http://127.0.0.1:" + std::to_string(server.port()) + "/bug.php"));
  // The dump holds a marker text so that the file's contents can be found in the posted body.
  std::ofstream(dir.File("crash.dmp")) << "DUMPDATA";

  SendBugReport("Kim", "kim@example.org", "It crashed", "After export", dir.File("crash.dmp").c_str());

  const std::string body = server.lastBody();
  EXPECT_THAT(server.lastHead(), HasSubstr("POST /bug.php HTTP/1.0"));
  EXPECT_THAT(server.lastHead(), HasSubstr("User-Agent: PebbleUtilz/1.0"));
  // Each field is a multipart part: its header ends in a blank line, then the value, then CRLF.
  // The "write" field is expected to be Y, and the description argument is posted under the name
  // "descript".
  EXPECT_THAT(body, HasSubstr("name=\"write\"\r\n\r\nY\r\n"));
  EXPECT_THAT(body, HasSubstr("name=\"name\"\r\n\r\nKim\r\n"));
  EXPECT_THAT(body, HasSubstr("name=\"descript\"\r\n\r\nAfter export\r\n"));
  // The dump is sent in a part named DUMP_IMGFILE whose filename is the full path that was passed
  // in.
  EXPECT_THAT(body, HasSubstr("name=\"DUMP_IMGFILE\"; filename=\"" + dir.File("crash.dmp") + "\""));
  EXPECT_THAT(body, HasSubstr("DUMPDATA"));
}

TEST(SendBugReport, AFailedPostSaysSoWithoutADesktop) {
  testing_support::TempDir dir;
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  testing_support::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testing_support::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  testing_support::RawServer server(testing_support::HttpAnswer(500, "quota exceeded"), 0, true);
  ASSERT_TRUE(platform::CreateFolderPath(dir.File("PebbleUtilz")));
  ASSERT_TRUE(platform::IniFile(dir.File("PebbleUtilz/profile.ini"))
                  .WriteString("PebbleUtilz", "BugReportUrl", "127.0.0.1:" + std::to_string(server.port()) + "/b"));
  ::testing::internal::CaptureStderr();
  // Null name and mail, and an empty dump path, so the form is expected to carry no file part.
  SendBugReport(nullptr, nullptr, "s", "d", "");
  const std::string shown = ::testing::internal::GetCapturedStderr();
  // Both the tool's upload-error text and the body of the 500 answer are expected in the stderr
  // output.
  EXPECT_THAT(shown, HasSubstr("업로드 오류"));
  EXPECT_THAT(shown, HasSubstr("quota exceeded"));
  EXPECT_THAT(server.lastBody(), ::testing::Not(HasSubstr("DUMP_IMGFILE")));
}

}  // namespace
