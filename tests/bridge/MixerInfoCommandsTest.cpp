// Mixer, song information, record and song popup commands against a real core
// on the no-sound output over the content fixture: two bass tracks, four
// 1000 ms parts (240 BPM, 4/4, one bar per part).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "CommandTestRig.h"
#include "bridge/CFlashUI_BasicInfo.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "song/SongFileHost.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
namespace key = settings::config;

// Records the song popups the commands open and close.
class PopupHost : public engine::EngineHost {
 public:
  // Each open records the popup type and sets the flag that IsSongPopupOpen reports.
  // CloseSongPopup clears that flag.
  bool OpenSongPopup(int type) override {
    opened.push_back(type);
    open = true;
    return true;
  }
  void CloseSongPopup() override {
    ++closes;
    open = false;
  }
  bool IsSongPopupOpen() const override { return open; }
  std::vector<int> opened;
  int closes = 0;
  bool open = false;
};

// The control's save-changes question, answered as told.
class AnsweringFiles : public song::SongFileHost {
 public:
  // Counts every save-changes question asked. A keepGoing of false stands for the user cancelling.
  bool AskSaveChanges() override {
    ++asked;
    return keepGoing;
  }
  std::optional<std::string> ChooseSavePath(const std::string&) override { return std::nullopt; }
  std::string LastSongFolder() override { return {}; }
  void SetLastSongFolder(const std::string&) override {}
  void LoadServerSlot(const std::string&) override {}
  void SetExportMode(const std::string&) override {}
  void StartNewSong() override {}
  bool keepGoing = true;
  int asked = 0;
};

// Bundles both hosts and the site code into the core's options. The site code selects the edition
// the popup tests depend on.
engine::EngineOptions Options(PopupHost* host, AnsweringFiles* files, const std::string& site) {
  engine::EngineOptions options;
  options.host = host;
  options.fileHost = files;
  options.site.siteCode = site;
  return options;
}

class MixerInfoCommandsTest : public ::testing::Test {
 protected:
  // The site code defaults to QLN, and EnglishEditionPopupTest passes QLNENG through this
  // constructor. host_ and files_ are declared before t_, so they already exist when t_ is built
  // with their addresses.
  explicit MixerInfoCommandsTest(const std::string& site = "QLN") : t_(Options(&host_, &files_, site)) {}

  // At 240 BPM a beat lasts 250 ms, so a one-bar 4/4 part takes 1000 ms. The four parts then make
  // a 4000 ms song whose last millisecond is 3999.
  void SetUp() override {
    auto& style = t_.core->Song().header.style;
    style.styleId = "3";
    style.tempoId = "2";
    style.bpm = 240;
    style.beatsPerBar = "4";
    style.barsPerPart = "1";
    for (int i = 0; i < 4; ++i) t_.core->Song().AppendPart("1", "C", "");
    for (int i = 0; i < 2; ++i) {
      engine::TrackRequest bass;
      bass.trackId = "2";
      bass.variationId = "201";
      bass.toneId = "2011";
      bass.blockIds = std::vector<std::string>(4, "20001");
      t_.core->Timeline().AddTrack(bass);
    }
    t_.core->Timeline().UpdateTimeline();
    t_.core->Transport().SetStopSettleMs(10);
    // The pusher and presenter are cleared last, so each test sees only its own pushes and
    // messages and none from building the song.
    t_.rig.pusher.Clear();
    t_.presenter.shown.clear();
  }

  // Once both ids are set, App_CheckLogin answers 1 and the song popups are allowed.
  void LogIn() {
    t_.core->Account().Session().userId = "tester";
    t_.core->Account().Session().appSessionId = "app-session";
  }
  std::string Catalogued(const settings::MessageKey& key) { return t_.rig.catalog->LookupMessage(key); }

  PopupHost host_;
  AnsweringFiles files_;
  CommandTestRig t_;
};

TEST_F(MixerInfoCommandsTest, MasterVolumeIsHeldWithinRangeAndKept) {
  struct Case {
    const char* argument;
    int stored;
  };
  // Values are clamped to 0..1000: 1500 becomes 1000, -3 becomes 0, and the non-number x reads as
  // 0. The command answers nothing, and the value lands in the core, the song header and the
  // options store alike.
  for (const Case& c : {Case{"500", 500}, Case{"1500", 1000}, Case{"-3", 0}, Case{"x", 0}, Case{"1000", 1000}}) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(t_.Request("App_SetMasterVolume", {c.argument}), "<none>");
    EXPECT_EQ(t_.core->SongMasterVolume(), c.stored);
    EXPECT_EQ(t_.core->Song().header.MasterVolume(), c.stored) << "saved with the song";
    EXPECT_EQ(t_.rig.store->ReadInt(key::kOptions, key::kMasterVolume, -1), c.stored);
  }
  // Setting the master volume also marks the timeline modified, so the song counts as changed.
  EXPECT_TRUE(t_.core->Timeline().Modified());
}

TEST_F(MixerInfoCommandsTest, TrackVolumeSoloAndMuteFollowTheMixerRules) {
  // 1400 is over the 1000 ceiling, so the volume pushed for track 1 is 1000.
  t_.Request("App_SetTrackVariationVolume", {"1", "1400"});
  EXPECT_EQ(t_.Pushed("Flash_SetTrackVariationVolume").back(), (std::vector<std::string>{"1", "1000"}));

  // Solo track 0: track 1 goes quiet; a mute request is ignored while soloed.
  const auto pushedMute = [&](const std::vector<std::string>& push) {
    const auto all = t_.Pushed("Flash_SetTrackVariationMute");
    return std::find(all.begin(), all.end(), push) != all.end();
  };
  t_.Request("App_SetTrackVariationSolo", {"0", "1"});
  EXPECT_TRUE(t_.core->Song().tracks[0]->solo);
  EXPECT_TRUE(pushedMute({"1", "1"}));
  t_.rig.pusher.Clear();
  t_.Request("App_SetTrackVariationMute", {"0", "1"});
  EXPECT_TRUE(t_.Pushed("Flash_SetTrackVariationMute").empty());

  // Only 1 means on: 2 ends the solo and both tracks sound again.
  t_.rig.pusher.Clear();
  // Any solo value other than 1 turns the solo off, and track 1's mute push goes back to 0.
  t_.Request("App_SetTrackVariationSolo", {"0", "2"});
  EXPECT_FALSE(t_.core->Song().tracks[0]->solo);
  EXPECT_TRUE(pushedMute({"1", "0"}));

  t_.Request("App_SetTrackVariationMute", {"1", "1"});
  EXPECT_EQ(t_.Pushed("Flash_SetTrackVariationMute").back(), (std::vector<std::string>{"1", "1"}));
  // An index past the tracks changes nothing and does not crash.
  t_.Request("App_SetTrackVariationSolo", {"7", "1"});
  t_.Request("App_SetTrackVariationMute", {"-1", "1"});
  EXPECT_FALSE(t_.core->Song().tracks[0]->solo);
}

TEST_F(MixerInfoCommandsTest, TitleIsSetPushedAndRead) {
  // The argument is sent already escaped. The header and the push hold the decoded text, and
  // App_GetTitle escapes it again on the way back.
  EXPECT_EQ(t_.Request("App_SetTitleText", {"Summer &amp; rain"}), "<none>");
  EXPECT_EQ(t_.core->Song().header.title, "Summer & rain");
  EXPECT_EQ(t_.Pushed("Flash_SetTitleText").back(), (std::vector<std::string>{"Summer & rain"}));
  EXPECT_TRUE(t_.core->Timeline().Modified());
  EXPECT_EQ(t_.Request("App_GetTitle"), "<string>Summer &amp; rain</string>");
  EXPECT_TRUE(t_.view.calls.empty()) << "menu setting 0 pushes nothing";

  // With menu setting 2, the same read also calls into the movie once with Flash_MenuSettingSave
  // and the setting as a string.
  t_.core->Account().Session().menuSetting = "2";
  t_.Request("App_GetTitle");
  ASSERT_EQ(t_.view.calls.size(), 1u);
  EXPECT_NE(t_.view.calls[0].find("Flash_MenuSettingSave"), std::string::npos);
  EXPECT_NE(t_.view.calls[0].find("<string>2</string>"), std::string::npos);
}

TEST_F(MixerInfoCommandsTest, SeekGoesToPartAndTimeWithinTheSong) {
  struct Case {
    const char* part;
    const char* time;
    std::vector<std::string> reported;  // position, part, offset
  };
  // The position is part times 1000 plus time, clamped to the song. Part 1 at 250 gives 1250. Part
  // 9 gives 9000, clamped to 3999, which reports part 3 at 999. Part -2 at -50 counts as part 0,
  // so -50 clamps to 0. The largest ints still land on 3999.
  const Case cases[] = {
      {"1", "250", {"1250", "1", "250"}},
      {"0", "0", {"0", "0", "0"}},
      {"3", "999", {"3999", "3", "999"}},
      {"9", "0", {"3999", "3", "999"}},       // past the end: its last millisecond
      {"-2", "-50", {"0", "0", "0"}},         // before the start: the start
      {"2147483647", "2147483647", {"3999", "3", "999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + "/" + c.time);
    EXPECT_EQ(t_.Request("App_SetCurrentPos", {c.part, c.time}), "<none>");
    EXPECT_EQ(t_.Pushed("Flash_SetCurrentPos").back(), c.reported);
    // The core's own position must match the one pushed to the movie.
    EXPECT_EQ(t_.core->Sync().SongPosition(), std::stoi(c.reported[0]));
  }
}

// Play, pause, stop, back to start and seeks in a random order: after each
// command the transport is playing exactly when a model of it says so, and a
// song at rest is where the model put it.
TEST_F(MixerInfoCommandsTest, TransportFollowsCommandsInAnyOrder) {
  // The fixed seed replays the same 60 steps on every run, so a failure can be repeated from the
  // step number in its trace.
  std::mt19937 random(22);
  bool playing = false;
  int restingAt = 0;  // meaningful while not playing
  for (int step = 0; step < 60; ++step) {
    const int pick = std::uniform_int_distribution(0, 4)(random);
    // Part -1 and 4, and times below 0 or past 999, exercise the clamping at both ends of the
    // song.
    const int part = std::uniform_int_distribution(-1, 4)(random);
    const int time = std::uniform_int_distribution(-100, 1100)(random);
    const int before = t_.core->Sync().SongPosition();
    std::string done;
    switch (pick) {
      case 0:
        t_.Request("App_MusicPlay");
        playing = true;
        done = "play";
        break;
      case 1:
        t_.Request("App_MusicPause");
        // Pausing while playing rests where playback stopped. Pausing while already stopped keeps
        // the earlier resting place.
        if (playing) restingAt = t_.core->Sync().SongPosition();
        playing = false;
        done = "pause";
        break;
      case 2:
        t_.Request("App_MusicStop");
        playing = false;
        restingAt = 0;
        done = "stop";
        break;
      case 3:
        // Going back to the start does not change whether the song is playing.
        t_.Request("App_MusicPrev");
        restingAt = 0;
        done = "prev";
        break;
      default: {
        t_.Request("App_SetCurrentPos", {std::to_string(part), std::to_string(time)});
        // This follows the seek test's rule. Part -1 at -100 gives -100 and rests at 0. Part 4 at
        // 0 gives 4000 and rests at 3999.
        restingAt = std::clamp(std::max(part, 0) * 1000 + time, 0, 3999);
        done = "seek " + std::to_string(part) + "/" + std::to_string(time);
        break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + done + " from " + std::to_string(before));
    // ASSERT ends the run at the first mismatch, because every later step relies on the model
    // matching the transport.
    ASSERT_EQ(t_.core->playing.load(), playing);
    const int position = t_.core->Sync().SongPosition();
    if (!playing) {
      EXPECT_EQ(position, restingAt);
    } else if (pick >= 3) {
      // A move while playing plays on from the new place.
      EXPECT_GE(position, restingAt);
      // The 500 ms window allows for playback having moved on before the position is read.
      EXPECT_LT(position, restingAt + 500);
    }
    // A random pause of up to 40 ms lets a playing song advance and checks that a resting one does
    // not move.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 40)(random)));
    if (!playing) {
      EXPECT_EQ(t_.core->Sync().SongPosition(), restingAt) << "a song at rest stays put";
    }
  }
  // The final stop leaves no playback running past the test.
  t_.Request("App_MusicStop");
}

TEST_F(MixerInfoCommandsTest, GenreChangeTakesAGenreOfTheSongsTempo) {
  // Each row is a genre name followed by its id. Only genres of the song's tempo, set to 2 in
  // SetUp, are listed.
  const Rows rows = TableRows(t_.Request("App_GetChangeGenreList"));
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> ids;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    ids.push_back(row[1]);
  }
  EXPECT_NE(std::find(ids.begin(), ids.end(), "1"), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "4"), ids.end()) << "jazz is a genre of another tempo";

  EXPECT_EQ(t_.Request("App_SetGenre", {"1"}), "<none>");
  EXPECT_EQ(t_.core->Song().header.style.styleId, "1");
  // The stored style name must equal the first column of the row whose id is 1, found by that id's
  // position in ids.
  const std::string ballad = rows[static_cast<size_t>(std::find(ids.begin(), ids.end(), "1") - ids.begin())][0];
  EXPECT_EQ(t_.core->Song().header.style.name, ballad);
  EXPECT_EQ(t_.Pushed("Flash_SetGenreText").back(), (std::vector<std::string>{ballad}));
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>{Catalogued(settings::msg::kStyleChanged)}));

  // Ids outside the list change nothing and say nothing.
  for (const char* refused : {"4", "999", "1 OR 1=1", ""}) {
    SCOPED_TRACE(refused);
    t_.Request("App_SetGenre", {refused});
    EXPECT_EQ(t_.core->Song().header.style.styleId, "1");
  }
  EXPECT_EQ(t_.presenter.shown.size(), 1u);
}

TEST_F(MixerInfoCommandsTest, EventModeAndLoginState) {
  // Before login and with no event number, the mode is 0, the login check answers 0, and event
  // info is 0 followed by an empty field.
  EXPECT_EQ(t_.Request("App_GetEventMode"), "<string>0</string>");
  EXPECT_EQ(t_.Request("App_CheckLogin"), "<string>0</string>");
  EXPECT_EQ(t_.Request("App_GetEventInfo", {"1"}), "<string>0|</string>");
  t_.core->Song().header.eventNo = "12";
  LogIn();
  // Once event number 12 is set and the user is logged in, the mode becomes 2 and the login check
  // answers 1.
  EXPECT_EQ(t_.Request("App_GetEventMode"), "<string>2</string>");
  EXPECT_EQ(t_.Request("App_CheckLogin"), "<string>1</string>");
}

TEST_F(MixerInfoCommandsTest, SpectrumTextHasTwoSeriesOfSixtyFourSlots) {
  std::vector<float> left(64, 0.0f);
  std::vector<float> right(64, 0.0f);
  left[0] = 0.5f;
  right[0] = 0.5f;   // sum 1.0: 0 dB, full level
  left[1] = 0.001f;  // -60 dB: the floor
  left[2] = 0.01f;   // -40 dB: a third
  // Each line holds 64 values separated by 63 tabs, with magnitudes before the newline and levels
  // after it. Levels map -60 dB to 0 and 0 dB to 100, so -40 dB is 20 of 60 steps up and gives 33.
  const std::string text = CFlashUI_BasicInfo::SpectrumText(left.data(), right.data(), 64);
  const size_t newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const std::string magnitudes = text.substr(0, newline);
  const std::string levels = text.substr(newline + 1);
  EXPECT_EQ(std::count(magnitudes.begin(), magnitudes.end(), '\t'), 63);
  EXPECT_EQ(std::count(levels.begin(), levels.end(), '\t'), 63);
  EXPECT_EQ(magnitudes.substr(0, 6), "100\t0\t");
  EXPECT_EQ(levels.substr(0, 9), "100\t0\t33\t");
  // Off the 64-slot request, and on a core without sound, nothing is sent.
  EXPECT_EQ(t_.Request("App_GetSpectrumData", {"32"}), "<none>");
}

TEST_F(MixerInfoCommandsTest, RecordWithoutARecordTrackOffersOneAndRecordsNothing) {
  // The presenter answers No when asked to add a record track, so neither recording nor playback
  // starts.
  t_.presenter.answer = settings::kResultNo;
  EXPECT_EQ(t_.Request("App_MusicRecord"), "<none>");
  EXPECT_FALSE(t_.core->recording);
  EXPECT_FALSE(t_.core->playing);
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>{Catalogued(settings::msg::kAskAddRecordTrack)}));
}

TEST_F(MixerInfoCommandsTest, SongPopupsNeedALoginAndAskAboutChanges) {
  // Not logged in: 1004 and no popup.
  t_.Request("App_PopupNew");
  EXPECT_TRUE(host_.opened.empty());
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>{Catalogued(settings::msg::kErrorRequestFailed)}));

  LogIn();
  // The user cancels the save-changes question: no popup.
  files_.keepGoing = false;
  t_.Request("App_PopupLoad");
  EXPECT_EQ(files_.asked, 1);
  EXPECT_TRUE(host_.opened.empty());
  EXPECT_FALSE(t_.core->loadRequest);

  files_.keepGoing = true;
  // With keepGoing true, the new-song popup opens as type 1.
  t_.Request("App_PopupNew");
  EXPECT_EQ(t_.Pushed("Flash_SetMainEventMode").size(), 1u) << "no event running";
  // Load asks again, closes the open new-song popup, opens type 2 and raises the core's load
  // request.
  t_.Request("App_PopupLoad");
  EXPECT_TRUE(t_.core->loadRequest);
  EXPECT_EQ(host_.closes, 1) << "the new-song popup gives way to the load popup";
  // Save asks no question, and the "QLN" edition saves an untitled song.
  t_.Request("App_PopupSave");
  // asked stays at 3, one question each for the cancelled load, the new song and the load. Save
  // adds no question and opens type 3.
  EXPECT_EQ(files_.asked, 3);
  EXPECT_EQ(host_.opened, (std::vector<int>{1, 2, 3}));
}

// This reuses the whole fixture, with only the site code changed to QLNENG.
class EnglishEditionPopupTest : public MixerInfoCommandsTest {
 protected:
  EnglishEditionPopupTest() : MixerInfoCommandsTest("QLNENG") {}
};

TEST_F(EnglishEditionPopupTest, SaveOfAnUntitledSongAsksForATitle) {
  LogIn();
  // A title of only spaces counts as untitled. Save is refused with the no-title message and opens
  // nothing.
  t_.core->Song().header.title = "  ";
  t_.Request("App_PopupSave");
  EXPECT_TRUE(host_.opened.empty());
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>{Catalogued(settings::msg::kErrorNoTitle)}));
  // Once the song has a title, save opens type 3 without a further message.
  t_.Request("App_SetTitleText", {"Named"});
  t_.Request("App_PopupSave");
  EXPECT_EQ(host_.opened, (std::vector<int>{3}));
}

}  // namespace
}  // namespace bridge_test
