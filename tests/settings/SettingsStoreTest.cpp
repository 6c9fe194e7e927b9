/*
 * Checks SettingsStore and ReadStartupSettings against config files in a temporary folder. It
 * covers value clamping and write-back, defaults, the language folder choice, the default work
 * folder with its fallbacks, stored flash variables and cache size limits. The store is built from
 * four folders (module, documents, home and cache), so every path it derives lands in the temp
 * tree. The last test checks the config files shipped beside the built program.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "settings/StartupSettings.h"

namespace settings {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Overwrites the main config, so each case starts from only the given text.
  void WriteConfig(const std::string& text) { std::ofstream(store_.MainConfigPath()) << text; }
  std::string Stored(std::string_view section, std::string_view key) {
    // "<missing>" tells an absent key apart from a stored empty value.
    return platform::IniFile(store_.MainConfigPath()).GetString(section, key, "<missing>");
  }

  testing_support::TempDir dir_;
  std::string module_ = dir_.File("module");
  std::string documents_ = dir_.File("home/Documents");
  // Initialised before store_ by declaration order, so the module folder exists when the store is
  // built.
  bool created_ = platform::CreateFolderPath(module_);
  SettingsStore store_{{module_, documents_, dir_.File("home"), dir_.File("home/.cache")}};
};

TEST_F(SettingsStoreTest, StartupClampsPreviewVolumeAndOffsetAndWritesThemBack) {
  const struct {
    const char* volume;
    const char* offset;
    int expectedVolume;
    int expectedOffset;
  } cases[] = {
      {"5000", "-3000", 1000, -2000}, {"-5", "3000", 0, 2000}, {"700", "-150", 700, -150}, {"abc", "", 0, 0},
  };
  // Volume is clamped into 0..1000 and offset into -2000..2000, and text that is not a number
  // gives 0. The clamped values are written back, so the file holds what is used.
  for (const auto& c : cases) {
    WriteConfig(std::string("[OPTIONS]\nPrePlayVolume=") + c.volume + "\nRecordingOffset=" + c.offset + "\n");
    const StartupSettings s = ReadStartupSettings(store_);
    EXPECT_EQ(s.prePlayVolume, c.expectedVolume) << c.volume;
    EXPECT_EQ(s.recordingOffsetMs, c.expectedOffset) << c.offset;
    EXPECT_EQ(Stored("OPTIONS", "PrePlayVolume"), std::to_string(c.expectedVolume));
    EXPECT_EQ(Stored("OPTIONS", "RecordingOffset"), std::to_string(c.expectedOffset));
  }
}

TEST_F(SettingsStoreTest, StartupDefaultsAndOverrides) {
  // Defaults are site area "0", language 0, volumes of 1000 and no host or port overrides.
  StartupSettings s = ReadStartupSettings(store_);  // no config.ini at all
  EXPECT_EQ(s.siteArea, "0");
  EXPECT_EQ(s.languageIndex, 0);
  EXPECT_EQ(s.prePlayVolume, 1000);
  EXPECT_EQ(s.masterVolume, 1000);
  EXPECT_EQ(s.userMasterVolume, 1000);
  EXPECT_FALSE(s.messageHost || s.messagePort || s.soundHost || s.soundPort || s.webHost || s.exportHost);
  // The default preview volume is written out even though no file existed.
  EXPECT_EQ(Stored("OPTIONS", "PrePlayVolume"), "1000");

  WriteConfig(
      "[GENERAL]\nsitearea=1\nlanguage=2\n"
      "[OPTIONS]\nRIFFBOX_DB_URL=   \nRIFFBOX_PORT=0\nRIFFBOX_PUMP_URL= sound.example \nRIFFBOX_PUMP_PORT=8081\n"
      "RIFFBOX_URL=www.example\nMasterVolume=800\nEffectTrackSnap=1\n");
  s = ReadStartupSettings(store_);
  EXPECT_EQ(s.siteArea, "1");
  EXPECT_EQ(s.languageIndex, 2);
  EXPECT_FALSE(s.messageHost);  // blanks keep the built-in message host
  EXPECT_FALSE(s.messagePort);
  // Spaces around the host are trimmed; port 0 above leaves the port unset.
  EXPECT_EQ(s.soundHost, "sound.example");
  EXPECT_EQ(s.soundPort, 8081);
  EXPECT_EQ(s.webHost, "www.example");
  EXPECT_EQ(s.masterVolume, 800);
  EXPECT_EQ(s.effectTrackSnap, 1);
}

TEST_F(SettingsStoreTest, LanguageIndexChoosesTheCatalogueFolder) {
  const struct {
    long long index;
    const char* folder;
  } cases[] = {{0, "kor_ini"}, {1, "eng_ini"}, {2, "jpn_ini"}, {7, "kor_ini"}, {-1, "kor_ini"}};
  for (const auto& c : cases) {
    // Indexes 0 to 2 pick kor_ini, eng_ini and jpn_ini; any other, such as 7 or -1, falls back to
    // kor_ini.
    EXPECT_EQ(store_.LanguageFolder(c.index), module_ + "/" + c.folder);
    // Out-of-range indexes are still stored, and the catalogue path follows the same mapping.
    ASSERT_TRUE(store_.SetLanguageIndex(c.index));
    EXPECT_EQ(store_.CatalogPath(), module_ + "/" + c.folder + "/msg.ini");
  }
}

TEST_F(SettingsStoreTest, DefaultFolderIsCreatedInDocumentsAndStored) {
  const std::string expected = documents_ + "/RiffBox";
  // The first read creates documents/RiffBox and stores it under DEFAULT_SETTING.
  EXPECT_EQ(store_.GetDefaultFolder(), expected);
  EXPECT_TRUE(platform::FolderExists(expected));
  EXPECT_EQ(Stored("DEFAULT_SETTING", "DEFAULT_FOLDER"), expected);
  EXPECT_EQ(store_.RecordFolder(), expected + "/record");

  // A chosen folder must exist, is stored as given, and applies at the next start.
  const std::string chosen = dir_.File("chosen");
  // Refused because the folder does not exist yet.
  EXPECT_FALSE(store_.SetDefaultFolder(chosen));
  ASSERT_TRUE(platform::CreateFolderPath(chosen));
  EXPECT_TRUE(store_.SetDefaultFolder(chosen));
  // The value read earlier in this run stays in effect; only a new store sees the chosen folder.
  EXPECT_EQ(store_.GetDefaultFolder(), expected);
  SettingsStore nextRun({module_, documents_, dir_.File("home"), ""});
  EXPECT_EQ(nextRun.GetDefaultFolder(), chosen);
}

TEST_F(SettingsStoreTest, VanishedDefaultFolderIsReplacedOnTheNextRead) {
  WriteConfig("[DEFAULT_SETTING]\nDEFAULT_FOLDER=" + dir_.File("gone") + "\n");
  // A stored folder that no longer exists is replaced by the documents default, which is also
  // stored.
  EXPECT_EQ(store_.GetDefaultFolder(), documents_ + "/RiffBox");
  EXPECT_EQ(Stored("DEFAULT_SETTING", "DEFAULT_FOLDER"), documents_ + "/RiffBox");
}

TEST_F(SettingsStoreTest, DefaultFolderFallsBackToTheModuleFolder) {
  // Unknown documents folder, then one that cannot be created (a file is in the way).
  std::ofstream(dir_.File("blocked")) << "file";
  for (const std::string& documents : {std::string(), dir_.File("blocked")}) {
    SettingsStore store({module_, documents, dir_.File("home"), ""});
    // Both an empty documents path and one blocked by a file lead to RiffBox in the module folder.
    EXPECT_EQ(store.GetDefaultFolder(), module_ + "/RiffBox") << documents;
  }
}

TEST_F(SettingsStoreTest, ChooseDefaultFolderShowsTheTitleAndStartFolder) {
  std::string seenTitle, seenStart;
  const std::string picked = store_.ChooseDefaultFolder([&](std::string_view title, std::string_view start) {
    seenTitle = title;
    seenStart = start;
    return std::string();  // cancelled
  });
  EXPECT_EQ(picked, "");
  EXPECT_EQ(seenTitle, kChooseDefaultFolderTitle);
  // The chooser opens at the current default folder, and an empty pick is passed back unchanged as
  // a cancel.
  EXPECT_EQ(seenStart, documents_ + "/RiffBox");
}

TEST_F(SettingsStoreTest, FlashVariablesRoundTripAndUnsafeNamesAreRefused) {
  EXPECT_TRUE(store_.WriteFlashVariable("lastTab", "mixer"));
  EXPECT_EQ(store_.ReadFlashVariable("lastTab"), "mixer");
  EXPECT_EQ(store_.ReadFlashVariable("unknown"), "");
  EXPECT_TRUE(store_.WriteFlashVariable("long", std::string(1500, 'x')));
  // Values are cut to 1023 characters.
  EXPECT_EQ(store_.ReadFlashVariable("long").size(), 1023u);

  for (const char* name : {"", "a=b", "new\nline", "[SECTION]", ";comment"})
    EXPECT_FALSE(store_.WriteFlashVariable(name, "v")) << name;
  EXPECT_FALSE(store_.WriteFlashVariable("ok", "two\n[GENERAL]\nlanguage=9"));
  // A value with a line break is refused, so no extra GENERAL section appears in the file.
  EXPECT_EQ(Stored("GENERAL", "language"), "<missing>");
}

TEST_F(SettingsStoreTest, CacheSizeLimitsComeFromTheLanguageFolder) {
  // Without a language config the limits are 300 MiB and 100 MiB, that is 314572800 and 104857600
  // bytes.
  EXPECT_EQ(store_.ReadCacheSizeLimits().maxBytes, 314572800u);
  EXPECT_EQ(store_.ReadCacheSizeLimits().minBytes, 104857600u);
  ASSERT_TRUE(platform::CreateFolderPath(module_ + "/kor_ini"));
  std::ofstream(module_ + "/kor_ini/config.ini") << "[WAVE_FOLDERSIZE]\nmaxsize=2000\nminsize=1000\n";
  // Values come from the current language folder's config.ini as byte counts. They are read again
  // on each call, so the file written above takes effect at once.
  EXPECT_EQ(store_.ReadCacheSizeLimits().maxBytes, 2000u);
  EXPECT_EQ(store_.ReadCacheSizeLimits().minBytes, 1000u);
}

TEST(ShippedSettings, DefaultConfigSitsBesideTheBuiltProgram) {
  // Documents, home and cache are empty, so only paths under the module folder are used here.
  SettingsStore store({std::string(RIFFBOX_BINARY_DIR) + "/bin", "", "", ""});
  EXPECT_TRUE(platform::FileExists(store.MainConfigPath()));
  EXPECT_EQ(platform::IniFile(store.MainConfigPath()).GetString("OPTIONS", "PrePlayVolume", ""), "1000");
  for (long long language : {0, 1, 2}) {
    EXPECT_TRUE(platform::FileExists(store.LanguageFolder(language) + "/config.ini"));
  }
  // The test binary lives in bin/, so the module folder of this code is that folder.
  EXPECT_EQ(SettingsFoldersOfThisModule().module, std::string(RIFFBOX_BINARY_DIR) + "/bin");
}

}  // namespace
}  // namespace settings
