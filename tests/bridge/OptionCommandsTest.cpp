// The options commands against a real core on the no-sound output over the
// content fixture, with the shipped message catalogues in its module folder
// and a stand-in for the desktop's folder picker on the PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CommandTestRig.h"
#include "ScopedEnv.h"
#include "bridge/CFlashUI_Option.h"
#include "settings/ConfigKeys.h"
#include "platform/Text.h"
#include "settings/MessageKeys.h"

namespace bridge_test {
namespace {

namespace key = settings::config;
using testing_support::ScopedEnv;

class OptionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh rig, so the three catalogue folders are copied into its module folder
    // before any language switch looks for them. overwrite_existing lets the copy succeed when a
    // msg.ini is already there.
    for (const char* language : {"kor_ini", "eng_ini", "jpn_ini"}) {
      const std::filesystem::path folder = t_.rig.ModuleFolder() + "/" + language;
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(std::string(RIFFBOX_SOURCE_DIR "/settings/data/") + language + "/msg.ini",
                                 folder / "msg.ini", std::filesystem::copy_options::overwrite_existing);
    }
    t_.rig.pusher.Clear();
  }

  // The desktop's picker: a zenity on the PATH that prints `choice`, or
  // cancels when it is empty.
  void UserPicks(const std::string& choice) {
    // The script exits 1 when PICKED is empty, which the command treats as a cancel; otherwise it
    // prints the choice. Its folder comes first on PATH, so this zenity is found before any other.
    const std::string bin = t_.rig.dir.path() + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\n[ -n \"$PICKED\" ] || exit 1\nprintf '%s\\n' \"$PICKED\"\n";
    // Mode 0755 makes the script executable; without it, the PATH lookup would not run it.
    chmod((bin + "/zenity").c_str(), 0755);
    // emplace destroys any earlier ScopedEnv first, so a second call replaces the variables
    // instead of stacking them.
    path_.emplace("PATH", bin + ":/usr/bin:/bin");
    display_.emplace("DISPLAY", ":99");
    picked_.emplace("PICKED", choice);
  }

  CommandTestRig t_;
  std::optional<ScopedEnv> path_, display_, picked_;
  ScopedEnv desktop_{"XDG_CURRENT_DESKTOP", std::nullopt};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(OptionCommandsTest, FeaturesNotOfferedChangeNothingAndAnswerZeroWhereAsked) {
  struct Case {
    const char* name;
    const char* reply;
  };
  // Each name is sent with the argument 3. The commands that answer give number 0, and the rest
  // answer nothing.
  const Case cases[] = {
      {"App_GetFadeOutList", "<none>"},       {"App_GetFadeInList", "<none>"},
      {"App_GetFadeInID", "<number>0</number>"}, {"App_SetFadeIn", "<number>0</number>"},
      {"App_GetEffectFadeOutList", "<none>"}, {"App_GetEffectFadeInList", "<none>"},
      {"App_GetEffectFadeOutID", "<none>"},   {"App_GetEffectFadeInID", "<none>"},
      {"App_SetEffectFadeOut", "<none>"},     {"App_SetEffectFadeIn", "<number>0</number>"},
      {"App_GetEffectTrackSnapList", "<none>"}, {"App_GetLanguageList", "<none>"},
  };
  TraceCapture trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t_.Request(c.name, {"3"}), c.reply);
  }
  // None of these commands, App_SetEffectFadeOut included, changes the song's fade-out length.
  EXPECT_EQ(t_.core->Song().header.FadeOutBars(), 0);
  size_t notOffered = 0;
  // Each refused command writes the same trace text once, so the count must equal the 12 cases.
  for (const TraceEntry& line : trace.Lines()) notOffered += line.text == "아직 이 기능은 지원하지 않습니다.";
  EXPECT_EQ(notOffered, std::size(cases));
}

TEST_F(OptionCommandsTest, FadeOutIsHeldToEightBarsAndPushed) {
  // The set answers the value it kept: 3 stays 3, 12 is held to 8 and -1 to 0. The get answers the
  // value as a string.
  EXPECT_EQ(t_.Request("App_SetFadeOut", {"3"}), "<number>3</number>");
  EXPECT_EQ(t_.Request("App_GetFadeOutID"), "<string>3</string>");
  EXPECT_EQ(t_.Pushed("Flash_SetFadeOut").back(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(t_.Request("App_SetFadeOut", {"12"}), "<number>8</number>");
  EXPECT_EQ(t_.Request("App_SetFadeOut", {"-1"}), "<number>0</number>");
}

TEST_F(OptionCommandsTest, PreviewVolumeIsTimesTenWithinRange) {
  struct Case {
    const char* argument;
    int stored;
  };
  // The argument is multiplied by ten and clamped to 0..1000. 42 gives 420, 150 gives 1000, 100
  // exactly reaches 1000, and the largest int still gives 1000 instead of wrapping.
  for (const Case& c : {Case{"42", 420}, Case{"150", 1000}, Case{"-5", 0}, Case{"2147483647", 1000}, Case{"100", 1000}}) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(t_.Request("App_SetPrePlayVolume", {c.argument}), "<none>");
    EXPECT_EQ(t_.Request("App_GetPrePlayVolume"), "<number>" + std::to_string(c.stored) + "</number>");
    EXPECT_EQ(t_.rig.store->ReadInt(key::kOptions, key::kPrePlayVolume, -1), c.stored);
  }
}

TEST_F(OptionCommandsTest, SnapVolumesOffsetAndMasterPresetAreKept) {
  // The set answers 1, not the value. The value itself shows up in the core, in the store and in
  // both getters.
  EXPECT_EQ(t_.Request("App_SetEffectTrackSnap", {"2"}), "<number>1</number>");
  EXPECT_EQ(t_.core->EffectTrackSnap(), 2);
  EXPECT_EQ(t_.rig.store->ReadInt(key::kOptions, key::kEffectTrackSnap, -1), 2);
  EXPECT_EQ(t_.Request("App_GetEffectTrackSnap"), "<string>2</string>");
  EXPECT_EQ(t_.Request("App_GetEffectTrackSnapID"), "<string>2</string>");

  // The master volume is clamped at 1000, while 250 is kept and stored as the user master volume.
  t_.Request("App_SetMainMasterVolume", {"1200"});
  EXPECT_EQ(t_.Request("App_GetMainMasterVolume"), "<number>1000</number>");
  t_.Request("App_SetMainMasterVolume", {"250"});
  EXPECT_EQ(t_.Request("App_GetMainMasterVolume"), "<number>250</number>");
  EXPECT_EQ(t_.rig.store->ReadInt(key::kOptions, key::kUserMasterVolume, -1), 250);

  // The recording offset is clamped above at 2000, while negative values such as -120 are kept as
  // given.
  t_.Request("App_SetRecordingOffset", {"2500"});
  EXPECT_EQ(t_.Request("App_GetRecordingOffset"), "<number>2000</number>");
  t_.Request("App_SetRecordingOffset", {"-120"});
  EXPECT_EQ(t_.Request("App_GetRecordingOffset"), "<number>-120</number>");
  EXPECT_EQ(t_.rig.store->ReadInt(key::kOptions, key::kRecordingOffset, 0), -120);

  // Only the master presets are listed; choosing one lights the effect lamp.
  const auto rows = TableRows(t_.Request("App_GetMainDSPList"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[1][0], "3");
  t_.Request("App_SetMainDSP", {"1"});
  EXPECT_EQ(t_.Request("App_GetMainDSP"), "<string>1</string>");
  // Choosing preset 1 pushes the lamp lit, and choosing 0 pushes it off.
  EXPECT_EQ(t_.Pushed("Flash_SetDSPRamp").back(), (std::vector<std::string>{"1"}));
  t_.Request("App_SetMainDSP", {"0"});
  EXPECT_EQ(t_.Pushed("Flash_SetDSPRamp").back(), (std::vector<std::string>{"0"}));
}

TEST_F(OptionCommandsTest, FreeVariablesRoundTripAndUnknownOnesAreEmpty) {
  // An unknown name answers an empty string, not nothing.
  EXPECT_EQ(t_.Request("App_GetFlashUsingVariable", {"never"}), "<string></string>");
  t_.Request("App_SetFlashUsingVariable", {"lastTab", "mixer"});
  EXPECT_EQ(t_.Request("App_GetFlashUsingVariable", {"lastTab"}), "<string>mixer</string>");
  // A name that would break the settings file's lines is refused.
  t_.Request("App_SetFlashUsingVariable", {"a]b", "x"});
  EXPECT_EQ(t_.Request("App_GetFlashUsingVariable", {"a]b"}), "<string></string>");
}

TEST_F(OptionCommandsTest, ShortcutListIsSentAsTheFileHoldsIt) {
  const std::string file = t_.rig.store->ShortcutListPath();
  // With no file the answer is empty text, not the none marker of a command that answers nothing.
  EXPECT_EQ(t_.Request("App_GetShortcutList"), "") << "no file: empty";
  struct Case {
    std::string bytes;
    std::string sent;
  };
  const std::string list = "<ShortCutList><ShortCut key=\"Space\" eng=\"Play\" kor=\"재생\"/></ShortCutList>";
  // A UTF-16LE file with its byte order mark is sent as UTF-8, and a UTF-8 mark is dropped. Plain
  // text passes as it is, and a lone UTF-16LE mark gives empty text.
  const Case cases[] = {
      {"\xFF\xFE" + platform::Utf8ToUtf16LeBytes(list), list},
      {"\xEF\xBB\xBF" + list, list},
      {list, list},
      {"\xFF\xFE", ""},
  };
  for (const Case& c : cases) {
    // Each case rewrites the file in binary mode, so the mark bytes reach the file unchanged.
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(t_.Request("App_GetShortcutList"), c.sent);
  }
}

TEST_F(OptionCommandsTest, LanguageSwitchReachesCatalogueContentAndViews) {
  // Setting the language already in use answers nothing and pushes no language id.
  EXPECT_EQ(t_.Request("App_GetLanguageID"), "<string>0</string>");
  EXPECT_EQ(t_.Request("App_SetLanguage", {"0"}), "<none>") << "the language in use: no answer";
  EXPECT_TRUE(t_.Pushed("Flash_SetLanguageID").empty());

  t_.core->Song().header.style.styleId = "3";
  t_.core->Song().header.style.tempoId = "2";
  // A piano block in the grid, named in the language it was loaded in.
  t_.core->Song().AppendPart("1", "", "");
  engine::TrackRequest piano;
  piano.trackId = "1";
  piano.variationId = "101";
  piano.toneId = "1011";
  piano.blockIds = {"10001"};
  ASSERT_EQ(t_.core->Timeline().AddTrack(piano), 0);
  t_.core->Timeline().ShowAllCells();  // as a song load shows them
  // Returns the block name, the third argument of the last Flash_SetBlockVariation push, or none
  // when there has been no such push.
  const auto cellName = [&] {
    const auto pushes = t_.Pushed("Flash_SetBlockVariation");
    return pushes.empty() ? std::string("<none>") : pushes.back().at(2);
  };
  EXPECT_EQ(cellName(), "블록1");
  // Switching answers the new index and saves it. It then pushes the language id, the genre name
  // and the grid's block names again in the new language.
  EXPECT_EQ(t_.Request("App_SetLanguage", {"1"}), "<number>1</number>");
  EXPECT_EQ(t_.rig.store->LanguageIndex(), 1);
  EXPECT_EQ(t_.Request("App_GetLanguageID"), "<string>1</string>");
  EXPECT_EQ(t_.Pushed("Flash_SetLanguageID").back(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(t_.Pushed("Flash_SetGenreText").back(), (std::vector<std::string>{"Pop"}));
  EXPECT_EQ(cellName(), "Block 1") << "the grid's block names follow";
  // Messages and content names from then on come in English.
  t_.Request("App_SetGenre", {"1"});
  EXPECT_EQ(t_.ShownTexts().back(), "The instruments of each track have changed to match the new genre.");
  const auto presets = TableRows(t_.Request("App_GetMainDSPList"));
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0][1], "Room");

  // Index 2 switches the genre name and the block names once more.
  t_.Request("App_SetLanguage", {"2"});
  EXPECT_EQ(t_.Pushed("Flash_SetGenreText").back(), (std::vector<std::string>{"バラード"}));
  EXPECT_EQ(cellName(), "ブロック1") << "the grid's block names follow";
}

TEST_F(OptionCommandsTest, DefaultFolderChangeKeepsOnlyAFolderItCanWriteIn) {
  // Before any change, the command answers the folder the store already holds.
  const std::string before = t_.rig.store->GetDefaultFolder();
  EXPECT_EQ(t_.Request("App_GetDefaultFolder"), "<string>" + before + "</string>");

  // A cancelled pick changes nothing and shows no message.
  UserPicks("");  // cancelled
  t_.Request("App_ChangeDefaultFolder");
  EXPECT_TRUE(t_.presenter.shown.empty());

  // A file, and a folder that does not exist: refused, the folder stays.
  const std::string notAFolder = t_.rig.dir.path() + "/file.txt";
  std::ofstream(notAFolder) << "x";
  // A path that is a file and one that does not exist are both refused with the not-writable
  // message, and the old folder stays.
  for (const std::string& refused : {notAFolder, t_.rig.dir.path() + "/gone"}) {
    SCOPED_TRACE(refused);
    t_.presenter.shown.clear();
    UserPicks(refused);
    t_.Request("App_ChangeDefaultFolder");
    EXPECT_EQ(t_.ShownTexts(),
              (std::vector<std::string>{t_.rig.catalog->LookupMessage(settings::msg::kDefaultFolderNotWritable)}));
    EXPECT_EQ(t_.Request("App_GetDefaultFolder"), "<string>" + before + "</string>");
  }

  const std::string chosen = t_.rig.dir.path() + "/songs";
  std::filesystem::create_directories(chosen);
  t_.presenter.shown.clear();
  UserPicks(chosen);
  // A folder that exists is stored under the default setting and answered from then on, with the
  // changed message shown once.
  t_.Request("App_ChangeDefaultFolder");
  EXPECT_EQ(t_.ShownTexts(),
            (std::vector<std::string>{t_.rig.catalog->LookupMessage(settings::msg::kDefaultFolderChanged)}));
  EXPECT_EQ(t_.rig.store->ReadText(key::kDefaultSetting, key::kDefaultFolder, ""), chosen);
  EXPECT_EQ(t_.Request("App_GetDefaultFolder"), "<string>" + chosen + "</string>");
}

// The delay measurement runs one at a time; on the no-sound output it hears
// only silence and says so.
TEST_F(OptionCommandsTest, TheDelayMeasurementReportsWhatItHeard) {
  using namespace std::chrono_literals;
  // The first request starts the measurement and answers 1. A second request while it runs answers
  // 0.
  EXPECT_EQ(t_.Request("App_MeasureRecordingDelay"), "<number>1</number>");
  EXPECT_EQ(t_.Request("App_MeasureRecordingDelay"), "<number>0</number>") << "one at a time";
  // RunUntil drives the rig's loop until the latency push arrives, waiting at most 10 s.
  ASSERT_TRUE(t_.rig.loop.RunUntil([&] { return !t_.Pushed("Flash_SetRecordLatency").empty(); }, 10s));
  EXPECT_EQ(t_.Pushed("Flash_SetRecordLatency").front(), (std::vector<std::string>{"0", "0", "0"}))
      << "silence: no offset is offered";
  EXPECT_EQ(t_.Request("App_GetRecordingOffset"), "<number>0</number>") << "nothing is kept by itself";
}

}  // namespace
}  // namespace bridge_test
