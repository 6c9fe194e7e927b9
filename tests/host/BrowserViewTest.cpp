// Without a display the page goes to the user's browser through xdg-open
// (here a stand-in on PATH that records its arguments); --no-window only
// prints the address.
#include "host/BrowserHostView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ScopedEnv.h"
#include "TempDir.h"

namespace host {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Reads the whole file as text; a missing file gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BrowserViewTest, OpensTheAddressInTheBrowserOrOnlyPrintsIt) {
  TempDir dir;
  const std::string record = dir.File("opened");
  {
    // The stub writes each argument on its own line into a .part file and then renames it, so the
    // poller below never reads a half-written record.
    std::ofstream stub(dir.File("xdg-open"));
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record << ".part\"\nmv \"" << record << ".part\" \"" << record
         << "\"\n";
  }
  ::chmod(dir.File("xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  // The temporary folder goes first on PATH so this stub is the xdg-open found; a fallback is used
  // if PATH is unset.
  ScopedEnv searchPath("PATH", dir.path() + ":" + (path ? path : "/usr/bin:/bin"));
  const std::string url = "http://127.0.0.1:5555/open?key=abc";

  // Print-only runs first, so a record found then can come only from that mode and not from the
  // browser mode.
  for (const auto mode : {BrowserHostView::Mode::kPrintOnly, BrowserHostView::Mode::kOpenBrowser}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    BrowserHostView view(mode, out);
    EXPECT_FALSE(view.Visible());
    view.ShowPage(url);
    EXPECT_TRUE(view.Visible());
    // Rewinding lets the test read back what the view printed.
    std::rewind(out);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    // Both modes print the address line; only the browser mode also launches xdg-open.
    EXPECT_EQ(std::string(line), "RiffBox: " + url + "\n");
    std::fclose(out);

    if (mode == BrowserHostView::Mode::kPrintOnly) {
      // The wait gives a wrongly started browser time to leave its record.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(std::ifstream(record).good()) << "--no-window opened a browser";
    } else {
      // Polls for up to 10 s because the stub may finish after ShowPage returns.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!std::ifstream(record).good() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // A single line means xdg-open got exactly one argument.
      EXPECT_EQ(ReadAll(record), url + "\n");  // one argument, exactly the address
    }
  }
}

}  // namespace
}  // namespace host
