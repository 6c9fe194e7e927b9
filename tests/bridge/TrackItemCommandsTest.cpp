// Effect items, takes, track effect presets and lyrics commands against a
// real core over the content fixture, the lyrics from the reference service.
#include <gtest/gtest.h>

#include <filesystem>

#include "CommandTestRig.h"
#include "TempDir.h"
#include "content/ContentFixture.h"
#include "engine/CStatic_Track.h"
#include "server/ServiceFixture.h"
#include "settings/ConfigKeys.h"
#include "settings/MessageKeys.h"
#include "song/CData_GasaTrack.h"
#include "song/SongTextWriter.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

// Only the kind is set; variation, tone and blocks stay empty.
engine::TrackRequest Plan(const std::string& trackId) {
  engine::TrackRequest plan;
  plan.trackId = trackId;
  return plan;
}

// Two parts at 120 BPM in 4/4, four bars each (bar 2000 ms, song 16000 ms):
// a bass track (0), an effect track (1), a record track (2), lyrics (3).
void BuildSong(CommandTestRig& t) {
  // No style id is set here, unlike the song of the track tests.
  auto& song = t.core->Song();
  song.header.style.bpm = 120;
  song.header.style.beatsPerBar = "4";
  song.header.style.barsPerPart = "4";
  song.header.style.tempoId = "2";
  for (int i = 0; i < 2; ++i) song.AppendPart("1", "Part", "");
  t.core->Timeline().UpdateTimeline();
  engine::TrackRequest bass = Plan("2");
  bass.variationId = "201";
  bass.toneId = "2011";
  bass.blockIds = {"20001", "20002"};
  t.core->Timeline().AddTrack(bass);
  t.core->Timeline().AddTrack(Plan("10"));
  // Kind 14 is the record track at index 2, then the lyrics track (15) at index 3.
  t.core->Timeline().AddTrack(Plan("14"));
  t.core->Timeline().AddTrack(Plan("15"));
  t.core->Queries()->SetNow(content::testing::kFixtureNow);
  t.rig.pusher.Clear();
}

// Item start times in ms as text, in item order.
Texts ItemTimes(CommandTestRig& t, size_t track) {
  Texts times;
  for (const auto& item : t.core->Song().tracks.at(track)->Items()) times.push_back(std::to_string(item->position));
  return times;
}

class TrackItemCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSong(t_); }
  CommandTestRig t_;
};

TEST_F(TrackItemCommandsTest, EffectListsWalkTracksTonesAndSounds) {
  // An empty argument lists the effect tracks; "1" lists that track's tones ("1_11") and "1_11"
  // its sounds ("1_11_111").
  const Rows tracks = TableRows(t_.Request("App_GetEffectItemList", {""}));
  ASSERT_EQ(tracks.size(), 2u);  // the hidden one is left out
  EXPECT_EQ(tracks[0], (Texts{"도시", "2", "0", "FALSE", "0", "0", "1", "0"}));
  EXPECT_EQ(tracks[1][1], "1");
  EXPECT_EQ(tracks[1][5], "1");  // new
  EXPECT_EQ(TableRows(t_.Request("App_GetEffectItemList", {"1"})), (Rows{{"비", "1_11", "0", "FALSE", "0", "0", "0", "0"}}));
  const Rows sounds = TableRows(t_.Request("App_GetEffectItemList", {"1_11"}));
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0], (Texts{"소나기", "1_11_111", "0", "TRUE", "0", "0", "0", "0"}));
  // A full sound id or a malformed one has no list under it and gives an empty table.
  for (const char* bad : {"1_11_111", "x", "1;2", "1_a"})
    EXPECT_EQ(TableRows(t_.Request("App_GetEffectItemList", {bad})), Rows{}) << bad;
}

TEST_F(TrackItemCommandsTest, InsertEffectItemPlacesKnownSoundsInsideTheSongOnly) {
  struct Case {
    std::string id, start;
    bool placed;
  };
  // Arguments are track index, sound id and start in ms; a start must lie in 0 to 15999, the song
  // being 2 parts of 4 bars of 2000 ms.
  const Case cases[] = {
      {"1_11_111", "1000", true},
      {"9_9_112", "0", true},  // the item field names the sound
      {"1_11", "1000", false},  // two fields
      {"1_11_999", "1000", false},  // unknown sound
      {"1_11_111", "-5", false},
      {"1_11_111", "16000", false},  // at the song's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " at " + c.start);
    CommandTestRig t;
    BuildSong(t);
    EXPECT_EQ(t.Request("App_InsertEffectItem", {"1", c.id, c.start}), "<none>");
    const Rows pushed = t.Pushed("Flash_InsertEffectItem");
    if (!c.placed) {
      EXPECT_TRUE(t.core->Song().tracks[1]->Items().empty());
      EXPECT_TRUE(pushed.empty());
      continue;
    }
    EXPECT_EQ(ItemTimes(t, 1), (Texts{c.start}));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0][0], "1");
    // Push row: track index, sound name, item index, length in ms, start.
    EXPECT_EQ(pushed[0][2], "0");
    EXPECT_EQ(pushed[0][4], c.start);
  }
  // The first sound's name and length (2.5 s).
  t_.Request("App_InsertEffectItem", {"1", "1_11_111", "500"});
  // 2500 is the first sound's 2.5 s length in ms.
  EXPECT_EQ(t_.Pushed("Flash_InsertEffectItem"), (Rows{{"1", "소나기", "0", "2500", "500"}}));
}

TEST_F(TrackItemCommandsTest, MovedItemsLandOnTheSnapGrid) {
  struct Case {
    int snap;
    std::string to;
    std::string reply, landed;
  };
  // With snap 4 the cases fit a 500 ms grid, a 2000 ms bar in four: 1250 is halfway and goes up to
  // 1500, 1200 goes down to 1000, and 15900 stays put rather than reaching 16000, the song's end.
  const Case cases[] = {
      {4, "1250", "1", "1500"}, {4, "1200", "1", "1000"}, {4, "1000", "1", "1000"}, {4, "15900", "1", "15900"},
      {0, "1250", "1", "1250"}, {4000, "1250", "1", "1250"},  // no grid, and a grid finer than 1 ms
      {4, "-1", "0", "300"},    {4, "16000", "0", "300"},     // outside the song: the item stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.snap) + " to " + c.to);
    CommandTestRig t;
    BuildSong(t);
    // The snap is stored before the insert, yet the item is placed at 300, off the grid: only the
    // move snaps.
    ASSERT_TRUE(t.rig.store->WriteInt(settings::config::kOptions, settings::config::kEffectTrackSnap, c.snap));
    t.Request("App_InsertEffectItem", {"1", "1_11_111", "300"});
    t.rig.pusher.Clear();
    // Arguments are target track, new time, source track and item index.
    EXPECT_EQ(t.Request("App_MoveEffectItem", {"1", c.to, "1", "0"}), "<number>" + c.reply + "</number>");
    EXPECT_EQ(ItemTimes(t, 1), (Texts{c.landed}));
    if (c.reply == "1") {
      EXPECT_EQ(t.Pushed("Flash_DeleteEffectItem"), (Rows{{"1", "0"}}));
      EXPECT_EQ(t.Pushed("Flash_SetEffectItem"), (Rows{{"1", "0", c.landed}}));
    }
  }
}

TEST_F(TrackItemCommandsTest, CopyAddsASnappedCopyAndDeleteAsksFirst) {
  ASSERT_TRUE(t_.rig.store->WriteInt(settings::config::kOptions, settings::config::kEffectTrackSnap, 4));
  t_.Request("App_InsertEffectItem", {"1", "1_11_112", "300"});
  // 4270 snaps to 4500 on the 500 ms grid; the copy keeps the sound's id 112.
  t_.Request("App_CopyPasteEffectItem", {"1", "4270", "1", "0"});
  EXPECT_EQ(ItemTimes(t_, 1), (Texts{"300", "4500"}));
  EXPECT_EQ(t_.core->Song().tracks[1]->Items()[1]->blockId, "112");
  t_.Request("App_CopyPasteEffectItem", {"1", "4270", "1", "7"});  // no such item
  t_.Request("App_CopyPasteEffectItem", {"0", "4270", "1", "0"});  // not an effect track
  EXPECT_EQ(ItemTimes(t_, 1), (Texts{"300", "4500"}));

  t_.presenter.answer = settings::kResultNo;
  EXPECT_EQ(t_.Request("App_DeleteEffectItem", {"1", "0"}), "<number>0</number>");
  EXPECT_EQ(ItemTimes(t_, 1), (Texts{"300", "4500"}));
  EXPECT_EQ(t_.ShownTexts(), (Texts{std::string(settings::msg::kAskDeleteEffectItem.defaultText)}));
  t_.presenter.answer = settings::kResultYes;
  EXPECT_EQ(t_.Request("App_DeleteEffectItem", {"1", "0"}), "<number>1</number>");
  EXPECT_EQ(ItemTimes(t_, 1), (Texts{"4500"}));
  EXPECT_EQ(t_.Pushed("Flash_DeleteEffectItem"), (Rows{{"1", "0"}}));
  EXPECT_EQ(t_.Request("App_DeleteEffectItem", {"1", "3"}), "<number>0</number>");
  // Two questions in all: the missing item's delete asked nothing.
  EXPECT_EQ(t_.presenter.shown.size(), 2u);  // no question for an item that is not there
}

TEST_F(TrackItemCommandsTest, AnEffectTrackComesWithItsDefaultVolume) {
  t_.Request("App_InsertEffectTrackVariation");
  ASSERT_EQ(t_.core->Song().tracks.size(), 5u);
  // The new effect track joins the effect track at index 1, ahead of the record track, which moves
  // to index 3.
  EXPECT_EQ(t_.core->Song().tracks[2]->TrackId(), "10");  // with the effect tracks
  EXPECT_EQ(t_.core->Song().tracks[2]->Volume(), 700);
}

TEST_F(TrackItemCommandsTest, TrackPresetsAreListedSetAndRead) {
  // One preset row: name, then the id that App_SetFx takes.
  EXPECT_EQ(TableRows(t_.Request("App_GetFxList")), (Rows{{"보컬", "2"}}));
  EXPECT_EQ(t_.Request("App_GetFx", {"0"}), "<number>0</number>");
  t_.Request("App_SetFx", {"0", "2"});
  EXPECT_EQ(t_.core->Song().tracks[0]->fxId, 2);
  EXPECT_EQ(t_.Request("App_GetFx", {"0"}), "<number>2</number>");
  EXPECT_EQ(t_.Pushed("Flash_SetDSPRamp"), (Rows{{"1"}}));
  // A master preset, a negative value, junk and empty are each refused, leaving preset 2.
  for (const char* refused : {"3", "-1", "x", ""}) t_.Request("App_SetFx", {"0", refused});  // 3 is a master preset
  t_.Request("App_SetFx", {"3", "2"});  // the lyrics track has no sound
  EXPECT_EQ(t_.core->Song().tracks[0]->fxId, 2);
  // The lyrics track keeps -1; a preset is never set on it.
  EXPECT_EQ(t_.core->Song().tracks[3]->fxId, -1);
  t_.Request("App_SetFx", {"0", "0"});
  EXPECT_EQ(t_.Request("App_GetFx", {"0"}), "<number>0</number>");
  // The ramp push is 1 when a preset is set and 0 when it is cleared.
  EXPECT_EQ(t_.Pushed("Flash_SetDSPRamp"), (Rows{{"1"}, {"0"}}));
}

TEST_F(TrackItemCommandsTest, RecordTrackChoiceAndChannelMode) {
  t_.Request("App_SetDefaultRecordTrackVariation", {"2"});
  t_.Request("App_SetDefaultRecordTrackVariation", {"0"});  // not a record track
  // Track 0 is not a record track, so the choice stays at 2 and only one push is made.
  EXPECT_EQ(t_.core->RecordTrackIndex(), 2);
  EXPECT_EQ(t_.Pushed("Flash_SetDefaultRecordTrackVariation"), (Rows{{"2"}}));
  // Pairs of set value and value read back: 1 and 2 are stored; 0 and 5 leave the last stored
  // value, 2.
  const std::pair<std::string, std::string> modes[] = {{"1", "1"}, {"2", "2"}, {"0", "2"}, {"5", "2"}};
  for (const auto& [set, stored] : modes) {
    t_.Request("App_SetRecordTrackMono", {"2", set});
    EXPECT_EQ(t_.Request("App_GetRecordTrackMono", {"2"}), "<number>" + stored + "</number>") << set;
  }
  t_.Request("App_SetRecordTrackMono", {"0", "1"});  // not a record track
  EXPECT_EQ(t_.core->RecordChannels(), 2);
  EXPECT_EQ(t_.Request("App_GetRecordTrackMono", {"0"}), "<number>0</number>");
  EXPECT_EQ(t_.Request("App_IsRecordActiveTrack", {"2"}), "<number>0</number>");
}

class LyricsCommandsTest : public ::testing::Test {
 protected:
  // Fills the service's store with one category and one lyric, then, when serviceUp is false,
  // shuts the service down after reading its port, so the engine is pointed at a port that no
  // longer answers.
  void Start(bool serviceUp) {
    server::ServiceOptions options;
    options.contentFolder = (std::filesystem::path(root_.path()) / "pack").string();
    options.dataFolder = (std::filesystem::path(root_.path()) / "data").string();
    options.port = 0;
    options.threads = 2;
    service_ = std::make_unique<server_testing::RunningService>(options);
    auto& store = service_->service().store();
    store.PutLyricCategory({5, 0, "사랑", 1});
    store.PutLyric({77, 5, "First line", "Hello <you> & me", 1});
    const int port = service_->port();
    if (!serviceUp) service_.reset();  // nothing answers on that port now
    engine::EngineOptions engineOptions;
    engineOptions.messageServer = {"127.0.0.1", port};
    t_ = std::make_unique<CommandTestRig>(engineOptions);
    BuildSong(*t_);
  }

  testing_support::TempDir root_;
  std::unique_ptr<server_testing::RunningService> service_;
  std::unique_ptr<CommandTestRig> t_;
};

TEST_F(LyricsCommandsTest, TheLibraryFillsTheLyricsTrackAndTheSongKeepsThem) {
  Start(true);
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaCateList")), (Rows{{"5", "사랑"}}));
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaTitleList", {"5"})), (Rows{{"77", "First line"}}));
  // An argument carrying extra query text gives no titles.
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaTitleList", {"5&cid=1"})), Rows{});
  const Rows lyric = TableRows(t_->Request("App_GetGasa", {"77"}));
  // The lyric text comes back XML-escaped.
  EXPECT_EQ(lyric, (Rows{{"First line", "Hello &lt;you&gt; &amp; me"}}));
  EXPECT_EQ(TableRows(t_->Request("App_GetGasa", {"999"})), Rows{});

  // Track 3 takes the title as its name and the text as its lyrics; track 0 is not the lyrics
  // track and is refused.
  t_->Request("App_SetGasaForTrack", {"3", "First line", "Hello\r\nsecond line"});
  t_->Request("App_SetGasaForTrack", {"0", "Not lyrics", "x"});  // not the lyrics track
  // A two-line text: the rows helper reads one line, so the reply is looked at whole.
  const std::string stored = t_->Request("App_GetGasaForTrack", {"3"});
  EXPECT_NE(stored.find("<string>First line</string>"), std::string::npos) << stored;
  // The CRLF in the stored text reads back as a single newline.
  EXPECT_NE(stored.find("<string>Hello\nsecond line</string>"), std::string::npos) << stored;
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaForTrack", {"0"})), Rows{});
  EXPECT_EQ(t_->Pushed("Flash_SetTrackVariation"), (Rows{{"3", "First line", ""}}));
  const std::string text = song::BuildSongText(t_->core->Song(), {});
  // The saved song writes that newline as the two characters backslash and n.
  EXPECT_NE(text.find("gasa=Hello\\nsecond line"), std::string::npos) << text;
  EXPECT_NE(text.find("trackname=First line"), std::string::npos);
}

TEST_F(LyricsCommandsTest, ALibraryThatDoesNotAnswerGivesEmptyListsAndChangesNothing) {
  Start(false);
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaCateList")), Rows{});
  EXPECT_EQ(TableRows(t_->Request("App_GetGasaTitleList", {"5"})), Rows{});
  // With no answer the lyric reply is an empty array, and the track's lyrics stay empty.
  EXPECT_EQ(t_->Request("App_GetGasa", {"77"}), "<array></array>");
  const auto* lyrics = dynamic_cast<const CData_GasaTrack*>(t_->core->Song().tracks[3].get());
  ASSERT_NE(lyrics, nullptr);
  EXPECT_EQ(lyrics->lyrics, "");
}

}  // namespace
}  // namespace bridge_test
