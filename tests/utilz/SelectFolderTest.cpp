/*
 * Runs SelectFolder and SelectSaveFile against a shell-script picker installed into a temp bin
 * folder placed first on PATH. Fixture members set the environment through ScopedEnv: a display,
 * no Wayland or desktop hint, a private config home, and a file where the script records its
 * arguments. UserPicks sets the path the script prints, and an empty one makes it exit 1. Tests
 * check which picker ran, its exact arguments, what lands in the output buffer, and errno when no
 * chooser exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/IniFile.h"
#include "utilz/PebbleUtilz.h"

namespace {

using testing_support::ScopedEnv;

// Stands in for the desktop's picker: records its arguments one per line and
// prints $FAKE_PICKER_CHOICE, or exits 1 (cancel) when that is empty.
constexpr const char* kFakePicker =
    "#!/bin/sh\n"
    ": > \"$FAKE_PICKER_ARGS\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_PICKER_ARGS\"; done\n"
    "[ -n \"$FAKE_PICKER_CHOICE\" ] || exit 1\n"
    "printf '%s\\n' \"$FAKE_PICKER_CHOICE\"\n";

// Members initialise in declaration order, so dir exists before bin and argsFile are built from
// it.
class SelectFolderTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  const std::string bin = dir.File("bin");
  const std::string argsFile = dir.File("picker-args.txt");
  // Falls back to /usr/bin:/bin when PATH is unset, so the script's shell tools are still found.
  ScopedEnv path{"PATH", bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  ScopedEnv display{"DISPLAY", ":99"};
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.File("config")};
  ScopedEnv recordTo{"FAKE_PICKER_ARGS", argsFile};
  std::optional<ScopedEnv> choice;
  char out[kPebbleMaxPath];

  void SetUp() override {
    mkdir(bin.c_str(), 0755);
    // Filling with 'Z' shows whether the call wrote a terminator at out[0].
    std::memset(out, 'Z', sizeof out);
  }
  void InstallPicker(const std::string& name) {
    const std::string file = bin + "/" + name;
    std::ofstream(file) << kFakePicker;
    chmod(file.c_str(), 0755);
  }
  void UserPicks(const std::string& folder) {
    choice.reset();
    choice.emplace("FAKE_PICKER_CHOICE", folder);
  }
  // The picker's arguments after its program name; empty when it did not run.
  std::vector<std::string> PickerArgs() {
    std::vector<std::string> args;
    std::ifstream in(argsFile);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // Deleting the record makes PickerRan true only for a script run after this read, since the
    // script recreates the file.
    std::remove(argsFile.c_str());
    return args;
  }
  bool PickerRan() { return std::ifstream(argsFile).good(); }
};

TEST_F(SelectFolderTest, WithoutADesktopOrPickerItIsFalseWithAnEmptyBuffer) {
  InstallPicker("zenity");
  UserPicks("/home/user/Music");
  {
    // The picker is installed and a choice is set, yet without DISPLAY it must not run at all.
    ScopedEnv noDisplay{"DISPLAY", std::nullopt};
    EXPECT_FALSE(SelectFolder("", out, nullptr, "Pick", 0));
    EXPECT_EQ(out[0], '\0');
    EXPECT_FALSE(PickerRan());
  }
  std::remove((bin + "/zenity").c_str());
  // Refilled so the second check sees a fresh write, not the first call's terminator.
  std::memset(out, 'Z', sizeof out);
  EXPECT_FALSE(SelectFolder("", out, nullptr, "Pick", 0));
  EXPECT_EQ(out[0], '\0');
}

TEST_F(SelectFolderTest, ZenityGetsTitleAndStartFolderAsWholeArgumentsAndThePickComesBack) {
  InstallPicker("zenity");
  // The title holds shell characters and quotes, and must arrive byte for byte as one argument.
  // The pick has non-ASCII characters and a space.
  const std::string title = "Pick; $(touch pwned) 'a' \"b\" `c`";
  const std::string picked = "/home/user/노래 폴더";
  UserPicks(picked);
  ASSERT_TRUE(SelectFolder("/home/user/My Songs", out, nullptr, title.c_str(), 0));
  EXPECT_EQ(std::string(out), picked);
  // The start folder reaches zenity with a trailing slash in --filename.
  EXPECT_EQ(PickerArgs(), (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title,
                                                     "--filename=/home/user/My Songs/"}));

  // Empty initial folder and title: the picker opens at its default place.
  ASSERT_TRUE(SelectFolder("", out, nullptr, "", 0));
  // An empty title drops --title and an empty folder drops --filename.
  EXPECT_EQ(PickerArgs(), (std::vector<std::string>{"--file-selection", "--directory"}));
}

TEST_F(SelectFolderTest, KdialogIsUsedWhenItIsTheOnlyPicker) {
  InstallPicker("kdialog");
  UserPicks("/srv/songs");
  ASSERT_TRUE(SelectFolder("-odd folder", out, nullptr, "Pick", 0));
  EXPECT_EQ(std::string(out), "/srv/songs");
  // A folder starting with '-' is passed as "./-odd folder", so kdialog cannot take it for an
  // option.
  EXPECT_EQ(PickerArgs(),
            (std::vector<std::string>{"--title", "Pick", "--getexistingdirectory", "./-odd folder"}));
}

TEST_F(SelectFolderTest, CancelGivesFalseAndAnEmptyBuffer) {
  InstallPicker("zenity");
  UserPicks("");
  EXPECT_FALSE(SelectFolder("/tmp", out, nullptr, "Pick", 81));
  EXPECT_TRUE(PickerRan());
  EXPECT_EQ(out[0], '\0');
}

TEST_F(SelectFolderTest, OverlongFoldersAreRefusedAndNeverCut) {
  InstallPicker("zenity");
  UserPicks("/picked");
  const std::string longest(kPebbleMaxPath, 'a');
  // A folder of kPebbleMaxPath + 1 characters is refused before any picker runs. One of exactly
  // kPebbleMaxPath characters is accepted.
  EXPECT_FALSE(SelectFolder((longest + "a").c_str(), out, nullptr, "Pick", 0));
  EXPECT_FALSE(PickerRan());
  EXPECT_TRUE(SelectFolder(("/" + longest.substr(1)).c_str(), out, nullptr, "Pick", 0));

  // A picked path that does not fit the 260-char buffer is not cut to some other folder.
  UserPicks("/" + std::string(kPebbleMaxPath - 1, 'b'));
  // A pick of kPebbleMaxPath characters leaves no room for the terminator, so the call fails and
  // the buffer is left empty.
  EXPECT_FALSE(SelectFolder("", out, nullptr, "Pick", 0));
  EXPECT_EQ(out[0], '\0');
  UserPicks("/" + std::string(kPebbleMaxPath - 2, 'b'));  // 259 chars + terminator: fits
  EXPECT_TRUE(SelectFolder("", out, nullptr, "Pick", 0));
  EXPECT_EQ(std::strlen(out), static_cast<size_t>(kPebbleMaxPath - 1));
  // A null output buffer is refused.
  EXPECT_FALSE(SelectFolder("", nullptr, nullptr, "Pick", 0));
}

TEST_F(SelectFolderTest, ProfileFormStartsAtTheStoredFolderAndStoresThePick) {
  InstallPicker("zenity");
  UserPicks("/home/user/exports");
  // The sixth argument is the key and the first is the section. With nothing stored yet, no
  // --filename is passed.
  ASSERT_TRUE(SelectFolder("Folders", out, nullptr, "Pick", 0, "ExportFolder"));
  EXPECT_EQ(std::string(out), "/home/user/exports");
  EXPECT_EQ(PickerArgs(), (std::vector<std::string>{"--file-selection", "--directory", "--title=Pick"}));

  // The pick is stored in profile.ini under the test's config home.
  const platform::IniFile store(dir.File("config/PebbleUtilz/profile.ini"));
  EXPECT_EQ(store.Find("Folders", "ExportFolder"), "/home/user/exports");

  // Next time the picker starts there; a cancel keeps what was stored.
  UserPicks("");
  EXPECT_FALSE(SelectFolder("Folders", out, nullptr, "Pick", 0, "ExportFolder"));
  // The second run starts at the stored folder. After the cancel, the stored value is unchanged.
  EXPECT_EQ(PickerArgs(), (std::vector<std::string>{"--file-selection", "--directory", "--title=Pick",
                                                     "--filename=/home/user/exports/"}));
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(store.Find("Folders", "ExportFolder"), "/home/user/exports");
}

TEST_F(SelectFolderTest, ProfileFormRefusesMissingOrOverlongSectionAndMissingKey) {
  InstallPicker("zenity");
  UserPicks("/picked");
  EXPECT_FALSE(SelectFolder(nullptr, out, nullptr, "Pick", 0, "Key"));
  EXPECT_FALSE(SelectFolder(std::string(kPebbleMaxPath + 1, 's').c_str(), out, nullptr, "Pick", 0, "Key"));
  EXPECT_FALSE(SelectFolder("Folders", out, nullptr, "Pick", 0, nullptr));
  EXPECT_FALSE(PickerRan());
  // A section of exactly kPebbleMaxPath characters is still accepted, one more is refused, and a
  // null section or key is refused without running the picker.
  EXPECT_TRUE(SelectFolder(std::string(kPebbleMaxPath, 's').c_str(), out, nullptr, "Pick", 0, "Key"));
}

TEST_F(SelectFolderTest, SaveFileChooserAsksBeforeReplacingAndGivesThePathBack) {
  struct Case {
    const char* picker;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"zenity",
       {"--file-selection", "--save", "--confirm-overwrite", "--title=Export", "--filename=/home/u/RiffBox/My song.mp3"}},
      {"kdialog", {"--title", "Export", "--getsavefilename", "/home/u/RiffBox/My song.mp3"}},
  };
  for (const Case& c : cases) {
    // Both pickers are removed first, so only the case's picker can be found.
    std::remove((bin + "/zenity").c_str());
    std::remove((bin + "/kdialog").c_str());
    InstallPicker(c.picker);
    UserPicks("/home/u/out.mp3");
    ASSERT_TRUE(SelectSaveFile("/home/u/RiffBox/My song.mp3", out, nullptr, "Export")) << c.picker;
    EXPECT_EQ(std::string(out), "/home/u/out.mp3");
    EXPECT_EQ(PickerArgs(), c.args) << c.picker;
    UserPicks("");
    // errno is set beforehand, so the check shows that a cancel resets it to 0.
    errno = ENOENT;
    EXPECT_FALSE(SelectSaveFile("/home/u/RiffBox/My song.mp3", out, nullptr, "Export")) << c.picker;
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(errno, 0) << "a cancel is no missing chooser";
  }
}

TEST_F(SelectFolderTest, SaveFileChooserMissingFromTheDesktopIsToldApartFromACancel) {
  // Only the test's own folder on the PATH: neither zenity nor kdialog.
  ScopedEnv onlyBin{"PATH", bin};
  // With PATH holding only the empty bin, neither chooser is found, and errno is ENOENT.
  EXPECT_FALSE(SelectSaveFile("/home/u/RiffBox/My song.mp3", out, nullptr, "Export"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(out[0], '\0');

  // Installed but no display to show it on: not a missing chooser.
  InstallPicker("kdialog");
  ScopedEnv noDisplay{"DISPLAY", std::nullopt};
  EXPECT_FALSE(SelectSaveFile("/home/u/RiffBox/My song.mp3", out, nullptr, "Export"));
  // With kdialog installed but no DISPLAY, the call fails with errno 0, not ENOENT.
  EXPECT_EQ(errno, 0);
}

}  // namespace
