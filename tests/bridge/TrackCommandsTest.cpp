// The track commands against a real core over the content fixture: inserting
// by instrument id, the track limit, the daily recording notice, deleting,
// moving, changing instrument and tone, the lists and the reset.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CommandTestRig.h"
#include "bridge/CFlashUI_Track.h"
#include "content/ContentFixture.h"
#include "engine/CStatic_Track.h"
#include "settings/MessageKeys.h"
#include "settings/PopupDate.h"
#include "song/CData_NormalTrack.h"
#include "song/SongTextWriter.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

// Two parts (C, C) at 120 BPM in 4/4, four bars each; genre 3 at tempo 2; a
// piano (variation 101, tone 1011) and a bass (201, 2011) track.
void BuildSong(CommandTestRig& t) {
  // UpdateTimeline runs after both parts are appended and before any track is added; each track
  // request below then gives one block id per part, two here, which the insert and tone tests
  // count as two cells.
  auto& song = t.core->Song();
  song.header.style.bpm = 120;
  song.header.style.beatsPerBar = "4";
  song.header.style.barsPerPart = "4";
  song.header.style.tempoId = "2";
  song.header.style.styleId = "3";
  for (int i = 0; i < 2; ++i) song.AppendPart("1", "Part", "");
  t.core->Timeline().UpdateTimeline();
  engine::TrackRequest piano;
  piano.trackId = "1";
  piano.variationId = "101";
  piano.toneId = "1011";
  piano.blockIds = {"10001", "10003"};
  t.core->Timeline().AddTrack(piano);
  engine::TrackRequest bass;
  bass.trackId = "2";
  bass.variationId = "201";
  bass.toneId = "2011";
  bass.blockIds = {"20001", "20002"};
  t.core->Timeline().AddTrack(bass);
  // Pins the query clock to the fixture's moment, so catalog answers that depend on the current
  // date, such as new or popular marks, stay the same from run to run.
  t.core->Queries()->SetNow(content::testing::kFixtureNow);
  // Drops the pushes the setup made, so each test's Pushed() sees only what its own requests sent.
  t.rig.pusher.Clear();
}

// Builds a request with only the kind and, when given, the variation and tone; no block ids are
// set.
engine::TrackRequest Plan(const std::string& trackId, const std::string& variation = "",
                          const std::string& tone = "") {
  engine::TrackRequest plan;
  plan.trackId = trackId;
  plan.variationId = variation;
  plan.toneId = tone;
  return plan;
}

// dynamic_cast gives nullptr for a track that is not a normal instrument track, and at() throws
// past the end; callers dereference the result directly, so use it only on instrument tracks.
const CData_NormalTrack* Normal(CommandTestRig& t, size_t index) {
  return dynamic_cast<const CData_NormalTrack*>(t.core->Song().tracks.at(index).get());
}

// Kind ids of all tracks in song order, so a whole layout compares in one assertion, e.g. {"1",
// "2"} right after BuildSong.
Texts TrackIds(CommandTestRig& t) {
  Texts ids;
  for (const auto& track : t.core->Song().tracks) ids.push_back(track->TrackId());
  return ids;
}

// Block id of each item of one track in item order; an off cell reads "0", as the whole-track
// switch test shows.
Texts Blocks(CommandTestRig& t, size_t index) {
  Texts ids;
  for (const auto& item : t.core->Song().tracks.at(index)->Items()) ids.push_back(item->blockId);
  return ids;
}

// Every test starts from BuildSong's two-track song on a fresh rig.
class TrackCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildSong(t_); }
  CommandTestRig t_;
};

// Ids are "kind_position" in catalog order, or "17_theme_variation" for a theme; a refused id
// leaves the two tracks as they were and pushes nothing.
TEST_F(TrackCommandsTest, InsertMakesATrackOfTheInstrumentsKind) {
  struct Case {
    std::string id;
    Texts trackIds;     // afterwards
    std::string variation;  // of the new instrument track ("" for none)
    Texts blocks;       // its cells
    Rows tone;          // the header's tone, pushed with the track
  };
  const Case cases[] = {
      // The bass, its first block in each cell.
      {"2_1", {"1", "2", "2"}, "201", {"20001", "20001"}, {{"2", "핑거", "1"}}},
      // Catalog position 2 of the piano (SORTNUM order).
      {"1_2", {"1", "2", "1"}, "101", {"10001", "10001"}, {{"2", "밝게", "1"}}},
      // Theme 1's first variation.
      {"17_1_1", {"1", "2", "2"}, "201", {"20001", "20001"}, {{"2", "핑거", "1"}}},
      {"10_1", {"1", "2", "10"}, "", {}, {}},
      {"15_3", {"1", "2", "15"}, "", {}, {}},
      // Refused: no "_", an unknown category, outside the catalog, not a number.
      {"2", {"1", "2"}, "", {}, {}},
      {"99_1", {"1", "2"}, "", {}, {}},
      {"2_9", {"1", "2"}, "", {}, {}},
      {"2_x", {"1", "2"}, "", {}, {}},
      {"17_1_9", {"1", "2"}, "", {}, {}},
  };
  // A fresh rig per case keeps one case's insert from shifting the next case's indexes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CommandTestRig t;
    BuildSong(t);
    EXPECT_EQ(t.Request("App_InsertTrackVariation", {c.id}), "<none>");
    EXPECT_EQ(TrackIds(t), c.trackIds);
    EXPECT_EQ(t.Pushed("Flash_PreplayStop").size(), 1u);  // the audition stops first
    // Only the instrument kinds push a tone row (index, tone name, tone position); kinds 10 and 15
    // push none.
    EXPECT_EQ(t.Pushed("Flash_SetTimbreVariation"), c.tone);
    const Rows inserted = t.Pushed("Flash_InsertTrackVariation");
    if (c.trackIds.size() == 2) {
      EXPECT_TRUE(inserted.empty());
      continue;
    }
    ASSERT_EQ(inserted.size(), 1u);
    // The first field is the new track's index: after piano and bass it is 2.
    EXPECT_EQ(inserted[0][0], "2");
    // Effect and lyrics tracks have no variation or blocks, so the check stops at the push.
    if (c.variation.empty()) continue;
    EXPECT_EQ(Normal(t, 2)->variationId, c.variation);
    EXPECT_FALSE(Normal(t, 2)->toneId.empty());
    EXPECT_EQ(Blocks(t, 2), c.blocks);
    // One block push per cell, one cell for each of the two parts.
    EXPECT_EQ(t.Pushed("Flash_SetBlockVariation").size(), 2u);
  }
}

// A loaded song shows each instrument track's tone and each take where it
// lies, as recording would; a copied track shows its tone too.
TEST_F(TrackCommandsTest, ALoadedSongShowsItsTonesAndTakesAndACopyItsTone) {
  // The take files are written where the store's record folder points, since the record sections
  // below name them by full path.
  const std::filesystem::path folder = t_.rig.store->RecordFolder();
  std::filesystem::create_directories(folder);
  // Builds one record-track section with CRLF lines; with no file it is a track without a take,
  // otherwise a WAV is written and its path, length (time) and start (pos) are added.
  auto takeSection = [&](const std::string& file, const std::string& length, const std::string& position) {
    std::string section = "volume=1000\r\nmute=0\r\nsolo=0\r\nmono=1\r\ntrackfxid=0\r\ntrackname=Vocal\r\n";
    if (file.empty()) return section;
    std::ofstream((folder / file).string(), std::ios::binary) << engine::testing::WavBytes(4410);
    return section + "filename=" + (folder / file).string() + "\r\ntime=" + length + "\r\npos=" + position + "\r\n";
  };
  auto& song = t_.core->Song();
  song.header.title = "Takes";
  song.header.userId = "tester";
  song.header.style.keyId = "1";
  // The tone changes before the text is built, so the saved song carries tone 1012, which the load
  // pushes back as position 2.
  ASSERT_TRUE(t_.core->Timeline().SetTrackTone(0, "1012"));  // the piano's second tone
  // Three RECORDTRACK sections append three kind-14 tracks after the two instruments, at indexes
  // 2, 3 and 4.
  const std::string text = song::BuildSongText(song, {}) + "[RECORDTRACK1]\r\n" +
                           takeSection("tones-take-1.wav", "2000.000000", "1500.000000") + "[RECORDTRACK2]\r\n" +
                           takeSection("", "", "") + "[RECORDTRACK3]\r\n" +
                           takeSection("tones-take-3.wav", "750.000000", "0.000000");
  // Clearing here keeps only the load's own pushes.
  t_.rig.pusher.Clear();
  ASSERT_EQ(t_.core->LoadSongText(text), song::SongLoadStatus::Loaded);
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2", "14", "14", "14"}));
  EXPECT_EQ(t_.Pushed("Flash_SetTimbreVariation"), (Rows{{"0", "어둡게", "2"}, {"1", "핑거", "1"}}));
  // Rows are track index, start and length with the fractions dropped; the take-less track at
  // index 3 gets no row.
  EXPECT_EQ(t_.Pushed("Flash_SetRecordPos"), (Rows{{"2", "1500", "2000"}, {"4", "0", "750"}}));

  t_.rig.pusher.Clear();
  t_.Request("App_CopyPasteTrackVariation", {"0", "1"});
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2", "2", "14", "14", "14"}));
  // The copy is a bass track kept among the instrument tracks, ahead of the record tracks, and its
  // tone is pushed as on a load.
  EXPECT_EQ(t_.Pushed("Flash_SetTimbreVariation"), (Rows{{"1", "핑거", "1"}}));
}

TEST_F(TrackCommandsTest, ASecondLyricsTrackIsRefusedWithItsWarning) {
  // The second insert is refused with one warning; the first adds the lyrics track without a
  // message.
  t_.Request("App_InsertTrackVariation", {"15_1"});
  t_.Request("App_InsertTrackVariation", {"15_1"});
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2", "15"}));
  EXPECT_EQ(t_.ShownTexts(), (Texts{std::string(settings::msg::kOneLyricsTrackOnly.defaultText)}));
}

TEST_F(TrackCommandsTest, FortyTracksStopInsertCopyAndEffectTrackWithMessage1023) {
  // Tracks are added through the timeline directly, which does not refuse, to reach the limit
  // before the commands are tried.
  while (t_.core->Song().tracks.size() < CFlashUI_Track::kMaxTracks) {
    engine::TrackRequest more;
    more.trackId = "2";
    more.variationId = "201";
    more.toneId = "2011";
    t_.core->Timeline().AddTrack(more);
  }
  t_.rig.pusher.Clear();
  t_.Request("App_InsertTrackVariation", {"2_1"});
  t_.Request("App_CopyPasteTrackVariation", {"0", "1"});
  t_.Request("App_InsertEffectTrackVariation");
  EXPECT_EQ(t_.core->Song().tracks.size(), 40u);
  EXPECT_TRUE(t_.Pushed("Flash_InsertTrackVariation").empty());
  // Each of the three refused commands shows the limit message once, and the count stays at 40.
  EXPECT_EQ(t_.ShownTexts(), Texts(3, std::string(settings::msg::kErrorTrackLimit.defaultText)));
}

TEST_F(TrackCommandsTest, AnEditionWithTheEnglishFlagHasNoTrackLimit) {
  engine::EngineOptions options;
  options.site.siteCode = "QLNENG";
  options.site.siteOption = "1";
  CommandTestRig t(options);
  BuildSong(t);
  // Starting from BuildSong's two tracks, this fills exactly to kMaxTracks with effect tracks, so
  // the command's insert is the one past the limit.
  for (int i = 2; i < CFlashUI_Track::kMaxTracks; ++i) t.core->Timeline().AddTrack(Plan("10"));
  t.Request("App_InsertEffectTrackVariation");
  EXPECT_EQ(t.core->Song().tracks.size(), 41u);
  EXPECT_TRUE(t.ShownTexts().empty());
}

TEST_F(TrackCommandsTest, TheRecordTrackComesBehindTheDailyNotice) {
  // The stored popup date, read before and after, shows whether accepting the notice recorded
  // today.
  settings::PopupDate popupDate(t_.core->Registry(), settings::ProgramRegistryKey("QLN", "0"));
  const std::string before = popupDate.Read();
  auto notices = [&] {
    int count = 0;
    // Counts only daily notices, so other messages in the presenter do not change the tally.
    for (const auto& shown : t_.presenter.shown) count += shown.first == settings::MessageType::DailyNotice ? 1 : 0;
    return count;
  };
  // Declined: no track, the date stays.
  t_.presenter.noticeAnswer = settings::kResultClose;
  t_.Request("App_InsertTrackVariation", {"14_1"});
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2"}));
  EXPECT_EQ(popupDate.Read(), before);
  EXPECT_EQ(notices(), 1);
  // Accepted: the track, today's date, and the record track chosen.
  t_.presenter.noticeAnswer = settings::kResultOk;
  t_.Request("App_InsertTrackVariation", {"14_1"});
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2", "14"}));
  EXPECT_EQ(popupDate.Read(), settings::TodayPopupDateText());
  // The new record track at index 2 becomes the chosen record track.
  EXPECT_EQ(t_.core->RecordTrackIndex(), 2);
  // The same day: no notice again.
  t_.Request("App_InsertTrackVariation", {"14_1"});
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2", "14", "14"}));
  // The tally stays at 2: the third insert on the same day showed no notice.
  EXPECT_EQ(notices(), 2);
}

TEST_F(TrackCommandsTest, DeleteAsksAndRepliesWhetherItDeleted) {
  t_.presenter.answer = settings::kResultNo;
  // Declined: reply 0, nothing removed, the question shown.
  EXPECT_EQ(t_.Request("App_DeleteTrackVariation", {"1"}), "<number>0</number>");
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2"}));
  EXPECT_EQ(t_.ShownTexts(), (Texts{std::string(settings::msg::kAskDeleteTrack.defaultText)}));
  t_.presenter.answer = settings::kResultYes;
  EXPECT_EQ(t_.Request("App_DeleteTrackVariation", {"0"}), "<number>1</number>");
  EXPECT_EQ(TrackIds(t_), (Texts{"2"}));
  // No such track: no question, 0.
  EXPECT_EQ(t_.Request("App_DeleteTrackVariation", {"5"}), "<number>0</number>");
  // Two questions in all; the out-of-range index never asked.
  EXPECT_EQ(t_.presenter.shown.size(), 2u);
}

TEST_F(TrackCommandsTest, InstrumentListsGroupAndMarkTheirRows) {
  // Genre 3 ranks piano 102 'A' and 101 'B' (recommended); 104 ranks 'X', the
  // rest not at all. Ids keep the catalog position whatever the order shown.
  const Rows piano = TableRows(t_.Request("App_GetMusicInstItemList", {"1", "3"}));
  // Column 1 is the id and column 3 the recommended flag, collected to check order and grouping of
  // all rows.
  Texts ids;
  Texts groups;
  for (const auto& row : piano) {
    ASSERT_GE(row.size(), 6u);
    ids.push_back(row[1]);
    groups.push_back(row[3]);
    EXPECT_EQ(row[2], "0x0000ff");  // the piano track's colour
  }
  EXPECT_EQ(ids, (Texts{"1_1", "1_2", "1_3", "1_4", "1_5"}));
  EXPECT_EQ(groups, (Texts{"TRUE", "TRUE", "FALSE", "FALSE", "FALSE"}));
  // The full row of catalog position 2, the recommended 'A' piano.
  EXPECT_EQ(piano[1], (Texts{"피아노 A", "1_2", "0x0000ff", "TRUE", "arr1", "0", "1", "1", "0"}));  // new and popular
  // The same list from a track, and its recommendations.
  EXPECT_EQ(TableRows(t_.Request("App_GetMusicInstItemListForChange", {"0"})), piano);
  // "1_0" gives the piano's recommended rows, the two flagged TRUE above.
  EXPECT_EQ(TableRows(t_.Request("App_RecommendList", {"1_0"})), (Rows{piano[0], piano[1]}));
  // Track 7 does not exist, so the list is empty.
  EXPECT_EQ(TableRows(t_.Request("App_GetMusicInstItemListForChange", {"7"})), Rows{});

  // The category list: white, ordinary kinds first, the lyrics track last.
  const Rows categories = TableRows(t_.Request("App_GetMusicInstItemList", {"0", ""}));
  ASSERT_FALSE(categories.empty());
  EXPECT_EQ(categories.front()[1], "2_0");  // bass sorts first in the catalog
  EXPECT_EQ(categories.back()[1], "15_0");
  for (const auto& row : categories) EXPECT_EQ(row[2], "0xFFFFFF");
  // Once a FALSE row is seen no TRUE row may follow, so all ordinary kinds precede the special
  // ones.
  bool special = false;
  for (const auto& row : categories) {
    if (row[3] == "FALSE") special = true;
    EXPECT_FALSE(special && row[3] == "TRUE") << row[1];
  }
  // Theme rows: theme 1's variations first.
  const Rows themes = TableRows(t_.Request("App_GetMusicInstItemList", {"17", ""}));
  ASSERT_EQ(themes.size(), 2u);
  EXPECT_EQ(themes[0][1], "17_1_1");
  EXPECT_EQ(themes[0][3], "TRUE");
  EXPECT_EQ(t_.Request("App_RecommendTitle"), "<string>Summer picks</string>");
}

TEST_F(TrackCommandsTest, SetTrackVariationChangesOnlyWithAnInstrumentOfTheTracksKind) {
  EXPECT_EQ(t_.Request("App_SetTrackVariation", {"0", "1_1"}), "<none>");
  // Catalog position 1 of the piano is variation 102, so 101 becomes 102.
  EXPECT_EQ(Normal(t_, 0)->variationId, "102");
  EXPECT_EQ(Normal(t_, 0)->toneId, "1022");  // the same timbre (Bright) in the new variation
  ASSERT_EQ(t_.Pushed("Flash_SetTrackVariation").size(), 1u);
  EXPECT_EQ(t_.Pushed("Flash_SetTrackVariation")[0][0], "0");
  EXPECT_EQ(t_.Pushed("Flash_ChangeTrackColor").size(), 1u);
  t_.rig.pusher.Clear();
  // Each pass also tries a valid instrument on track 9, which does not exist; none of these may
  // change track 0 or push.
  for (const char* refused : {"2_1", "1_99", "junk", ""}) {
    t_.Request("App_SetTrackVariation", {"0", refused});
    t_.Request("App_SetTrackVariation", {"9", "1_2"});
  }
  EXPECT_EQ(Normal(t_, 0)->variationId, "102");
  EXPECT_TRUE(t_.Pushed("Flash_SetTrackVariation").empty());
}

TEST_F(TrackCommandsTest, TonesAreListedAndChosenByPosition) {
  // Argument "1" is the bass track; its two tones come as name, position, colour and numbered
  // label.
  const Rows tones = TableRows(t_.Request("App_GetTimbreItemList", {"1"}));
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0], (Texts{"핑거", "1", "0x00ff00", "1. 핑거", "0", "0", "0"}));
  EXPECT_EQ(tones[1][1], "2");
  EXPECT_EQ(t_.Request("App_GetTimbreItemList", {"9"}), "<none>");

  t_.rig.pusher.Clear();
  // Position 2 is tone 2012; each cell's block is swapped for the one at the same place in that
  // tone, 20001 to 20101 and 20002 to 20102.
  t_.Request("App_SetTimbreVariation", {"1", "2"});
  EXPECT_EQ(Normal(t_, 1)->toneId, "2012");
  EXPECT_EQ(Blocks(t_, 1), (Texts{"20101", "20102"}));  // the same places in the pick tone
  EXPECT_EQ(t_.Pushed("Flash_SetTimbreVariation"), (Rows{{"1", "피크", "2"}}));
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation").size(), 2u);

  t_.rig.pusher.Clear();
  // Positions 3 and 0 fall outside the two-tone list and are ignored, so 2012 stays.
  t_.Request("App_SetTimbreVariation", {"1", "3"});
  t_.Request("App_SetTimbreVariation", {"1", "0"});
  EXPECT_EQ(Normal(t_, 1)->toneId, "2012");
  EXPECT_TRUE(t_.Pushed("Flash_SetTimbreVariation").empty());
}

// Arguments are target index, source index and whether the source goes before the target; reply 1
// means it moved, 0 that the order is unchanged.
TEST_F(TrackCommandsTest, MoveRepliesAndKeepsTheKindsInOrder) {
  struct Case {
    std::string target, source, before;
    std::string reply;
    Texts order;
  };
  // Tracks: piano, bass, piano copy, effect.
  const Case cases[] = {
      {"0", "1", "TRUE", "1", {"2", "1a", "1b", "10"}},
      {"2", "0", "FALSE", "1", {"2", "1b", "1a", "10"}},
      {"0", "2", "TRUE", "1", {"1b", "1a", "2", "10"}},
      {"0", "3", "TRUE", "0", {"1a", "2", "1b", "10"}},  // an effect track above instruments
      {"1", "1", "TRUE", "0", {"1a", "2", "1b", "10"}},
      {"9", "1", "TRUE", "0", {"1a", "2", "1b", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + "/" + c.source + "/" + c.before);
    CommandTestRig t;
    BuildSong(t);
    // A second piano and an effect track make the order piano, bass, piano, effect; the names tell
    // the two pianos apart.
    t.core->Timeline().AddTrack(Plan("1", "102", "1021"));
    t.core->Timeline().AddTrack(Plan("10"));
    t.core->Song().tracks[0]->trackName = "1a";
    t.core->Song().tracks[2]->trackName = "1b";
    EXPECT_EQ(t.Request("App_MoveTrackVariation", {c.target, c.source, c.before}), "<number>" + c.reply + "</number>");
    Texts order;
    // Piano tracks report their name, others their kind id, so the expected orders read like the
    // case table.
    for (const auto& track : t.core->Song().tracks)
      order.push_back(track->TrackId() == "1" ? track->trackName : track->TrackId());
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(TrackCommandsTest, StatesCountsAndFirstIndexes) {
  struct State {
    bool mute, solo;
    std::string reply;
  };
  // Solo wins when a track is both muted and soloed.
  for (const State& s : {State{false, false, "NORMAL"}, State{true, false, "MUTE"}, State{false, true, "SOLO"},
                         State{true, true, "SOLO"}}) {
    t_.core->Song().tracks[1]->mute = s.mute;
    t_.core->Song().tracks[1]->solo = s.solo;
    EXPECT_EQ(t_.Request("App_IsTrackMuteSolo", {"1"}), "<string>" + s.reply + "</string>");
  }
  t_.core->Timeline().AddTrack(Plan("10"));
  t_.core->Timeline().AddTrack(Plan("15"));
  // Tracks: piano, bass, effect, lyrics.
  const std::pair<std::string, std::pair<int, int>> kinds[] = {
      {"0", {2, 0}}, {"1", {1, 2}}, {"2", {0, -1}}, {"3", {1, 3}}, {"4", {0, -1}}};
  for (const auto& [kind, expected] : kinds) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(t_.Request("App_GetTrackCount", {kind}), "<number>" + std::to_string(expected.first) + "</number>");
    EXPECT_EQ(t_.Request("App_GetTrackFirstIndex", {kind}),
              "<number>" + std::to_string(expected.second) + "</number>");
  }
}

TEST_F(TrackCommandsTest, RenameAndWholeTrackSwitch) {
  // The rename pushes index, new name and an empty third field.
  t_.Request("App_SetTrackNewName", {"1", "Low end"});
  EXPECT_EQ(t_.core->Song().tracks[1]->trackName, "Low end");
  EXPECT_EQ(t_.Pushed("Flash_SetTrackVariation"), (Rows{{"1", "Low end", ""}}));
  // "off" sets every cell to "0"; "On" brings back the earlier ids 20001 and 20002.
  t_.Request("App_SetBlockOffForTrack", {"1", "off"});
  EXPECT_EQ(Blocks(t_, 1), (Texts{"0", "0"}));
  t_.Request("App_SetBlockOffForTrack", {"1", "On"});
  EXPECT_EQ(Blocks(t_, 1), (Texts{"20001", "20002"}));
}

TEST_F(TrackCommandsTest, TrackInitAskedNoChangesNothingAndYesLeavesTheDefaultThemeTrack) {
  t_.presenter.answer = settings::kResultNo;
  // Declined: the question is shown and nothing is deleted or pushed.
  t_.Request("App_TrackInit");
  EXPECT_EQ(TrackIds(t_), (Texts{"1", "2"}));
  EXPECT_EQ(t_.ShownTexts(), (Texts{std::string(settings::msg::kAskResetTracks.defaultText)}));
  EXPECT_TRUE(t_.Pushed("Flash_TrackDeleteAll").empty());

  t_.presenter.answer = settings::kResultYes;
  t_.Request("App_TrackInit");
  EXPECT_EQ(t_.Pushed("Flash_TrackDeleteAll").size(), 1u);
  // One of theme 1's variations at tempo 2: bass 201 or piano 101.
  ASSERT_EQ(t_.core->Song().tracks.size(), 1u);
  const std::string variation = Normal(t_, 0)->variationId;
  EXPECT_TRUE(variation == "201" || variation == "101") << variation;
  EXPECT_EQ(Blocks(t_, 0).size(), 2u);
  EXPECT_NE(Blocks(t_, 0)[0], "0");
}

TEST_F(TrackCommandsTest, AuditionsPlayTheInstrumentOrToneAndUnknownOnesOnlyStop) {
  engine::CPrePlayThread* preview = t_.core->Preview();
  ASSERT_NE(preview, nullptr);
  // Polls up to 300 times at 10 ms for the preview thread's fetch count to reach count, then
  // returns whatever it has.
  auto waitForFetches = [&](int count) {
    for (int i = 0; i < 300 && preview->FetchCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return preview->FetchCount();
  };
  // Listing the bass tones first gives the timbre audition a list to index; "5" lies outside its
  // two rows.
  t_.Request("App_GetTimbreItemList", {"1"});
  t_.Request("App_PreplayTrackVariation", {"2_7"});
  t_.Request("App_PreplayTimbre", {"5"});
  t_.Request("App_PreplayRecommend", {"x"});
  // Each unknown audition still stops the preview, giving three stops and no fetch.
  EXPECT_EQ(t_.Pushed("Flash_PreplayStop").size(), 3u);
  EXPECT_EQ(waitForFetches(1), 0) << "unknown instruments and tones play nothing";
  int expected = 0;
  for (const auto& [command, argument] : std::vector<std::pair<std::string, std::string>>{
           {"App_PreplayTrackVariation", "2_1"}, {"App_PreplayRecommend", "1_2"}, {"App_PreplayTimbre", "2"}}) {
    SCOPED_TRACE(command);
    t_.Request(command, {argument});
    // Each known audition adds exactly one fetch, so the expected count grows by one per command.
    EXPECT_EQ(waitForFetches(++expected), expected);
  }
}

}  // namespace
}  // namespace bridge_test
