// The song file chooser against a stand-in zenity on the PATH that records
// its arguments and prints the user's choice (or cancels with exit 1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "control/SongFileChooser.h"

namespace {

using testing_support::ScopedEnv;

constexpr const char* kFakeChooser =
    "#!/bin/sh\n"
    ": > \"$FAKE_CHOOSER_ARGS\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_CHOOSER_ARGS\"; done\n"
    "[ -n \"$FAKE_CHOOSER_CHOICE\" ] || exit 1\n"
    "printf '%s\\n' \"$FAKE_CHOOSER_CHOICE\"\n";

class SongFileChooserTest : public ::testing::Test {
 protected:
  // The script is placed as an executable zenity in bin, which the PATH member puts first.
  void SetUp() override {
    ::mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/zenity") << kFakeChooser;
    ::chmod((bin + "/zenity").c_str(), 0755);
  }
  std::vector<std::string> Args() {
    std::vector<std::string> args;
    std::ifstream in(argsFile);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    std::remove(argsFile.c_str());
    return args;
  }
  static bool Has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
  }

  testing_support::TempDir dir;
  // These members are initialised in order, so dir exists before the bin and args paths are taken
  // from it.
  const std::string bin = dir.File("bin");
  const std::string argsFile = dir.File("args.txt");
  ScopedEnv path{"PATH", bin + ":/usr/bin:/bin"};
  ScopedEnv display{"DISPLAY", ":99"};
  // Each test starts with DISPLAY set and the Wayland and desktop variables unset. The cancel test
  // then clears DISPLAY to show that nothing starts without it.
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
  ScopedEnv recordTo{"FAKE_CHOOSER_ARGS", argsFile};
  std::optional<ScopedEnv> choice;
};

TEST_F(SongFileChooserTest, OpenAndSaveAskTheDesktopStartingInTheFolder) {
  choice.emplace("FAKE_CHOOSER_CHOICE", "/home/me/songs/tune.rbw");
  EXPECT_EQ(control::ChooseSongFile(control::ChooseFor::Open, "/home/me/songs", "Open a song"),
            "/home/me/songs/tune.rbw");
  const auto open = Args();
  EXPECT_TRUE(Has(open, "--file-selection"));
  // The start folder is passed with a trailing slash as the filename.
  EXPECT_TRUE(Has(open, "--filename=/home/me/songs/"));
  EXPECT_FALSE(Has(open, "--save"));

  // A save name without an extension becomes a song file.
  choice.reset();
  choice.emplace("FAKE_CHOOSER_CHOICE", "/home/me/songs/new tune");
  EXPECT_EQ(control::ChooseSongFile(control::ChooseFor::Save, "/home/me/songs", "Save the song"),
            "/home/me/songs/new tune.rbw");
  EXPECT_TRUE(Has(Args(), "--save"));
}

TEST_F(SongFileChooserTest, CancelOrNoDesktopChoosesNothing) {
  EXPECT_EQ(control::ChooseSongFile(control::ChooseFor::Open, "/tmp", "Open"), std::nullopt);
  EXPECT_FALSE(Args().empty()) << "the chooser ran and was cancelled";
  ScopedEnv noDisplay{"DISPLAY", std::nullopt};
  choice.emplace("FAKE_CHOOSER_CHOICE", "/tmp/x.rbw");
  EXPECT_EQ(control::ChooseSongFile(control::ChooseFor::Open, "/tmp", "Open"), std::nullopt);
  EXPECT_TRUE(Args().empty()) << "without a display no chooser is started";
}

}  // namespace
