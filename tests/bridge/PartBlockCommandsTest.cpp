// The part and block commands against a real core over the content fixture:
// replies, the core's pushes and the song they leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "CommandTestRig.h"
#include "content/ContentFixture.h"
#include "engine/CStatic_Track.h"
#include "settings/MessageKeys.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds a song of four parts with chords C, C, G, C, at 120 bpm with 4 beats per bar and 4 bars
// per part. AddPianoAndBass then adds the piano and bass tracks. The helpers read part codes and
// per-track block ids back from the core's song.
class PartBlockCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& song = t_.core->Song();
    song.header.style.bpm = 120;
    song.header.style.beatsPerBar = "4";
    song.header.style.barsPerPart = "4";
    // Four parts: C, C, G, C.
    for (const char* code : {"1", "1", "5", "1"}) {
      CData_Code& part = song.AppendPart(code, std::string("Part ") + code, "");
      // Each part takes chord1 from the catalog entry for its code, so every code in the list must
      // be present in the fixture catalog.
      part.chord1 = t_.core->Catalogs()->FindChord(code)->chord1;
    }
    // The timeline is rebuilt after the parts are appended and before AddPianoAndBass adds the
    // tracks.
    t_.core->Timeline().UpdateTimeline();
    ASSERT_TRUE(t_.AddPianoAndBass());
    t_.core->Queries()->SetNow(content::testing::kFixtureNow);
    // Drops the pushes made while building the song, so each test sees only the pushes caused by
    // its own requests.
    t_.rig.pusher.Clear();
  }

  // Gives the codeId of every part in song order; straight after SetUp it is {"1","1","5","1"}.
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (const auto& part : t_.core->Song().parts) codes.push_back(part->codeId);
    return codes;
  }
  // Gives the blockId of each item on the track at that index in Song().tracks, with one cell per
  // part in these tests; "0" marks a cell that is off.
  std::vector<std::string> Blocks(int track) {
    std::vector<std::string> ids;
    for (const auto& item : t_.core->Song().tracks[static_cast<size_t>(track)]->Items()) ids.push_back(item->blockId);
    return ids;
  }
  // Inserts filler parts with code "1" at index 0 until the song has at least `parts` parts, then
  // clears the pushes. A failed insert ends the helper early, through the ASSERT.
  void FillTo(int parts) {
    while (static_cast<int>(t_.core->Song().parts.size()) < parts)
      ASSERT_TRUE(t_.core->Timeline().InsertPart(0, "1", "filler", "", false));
    t_.rig.pusher.Clear();
  }

  // The rig that SetUp fills. Tests that need another song layout or other engine options build
  // their own local CommandTestRig instead.
  CommandTestRig t_;
};

// Each case builds its own rig with four parts and a bass track only, so tracks[0] is the bass,
// and the inserted cell must read "0" (off).
TEST_F(PartBlockCommandsTest, InsertPartGoesAfterTheTargetWithItsCodeAndOffCells) {
  struct Case {
    std::string target, code;
    std::vector<std::string> codes;  // afterwards
    int pushedIndex;                 // -1: nothing inserted
  };
  // Target "1" inserts after part 1, so the new part sits at index 2. Target "-3" is treated as 0,
  // giving index 1. Target "3" appends at index 4. Code "99" inserts nothing.
  const Case cases[] = {
      {"1", "2", {"1", "1", "2", "5", "1"}, 2},
      {"-3", "3", {"1", "3", "1", "5", "1"}, 1},  // a negative target counts as 0
      {"3", "5", {"1", "1", "5", "1", "5"}, 4},
      {"1", "99", {"1", "1", "5", "1"}, -1},  // a code the catalog lacks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + "/" + c.code);
    CommandTestRig t;
    for (const char* code : {"1", "1", "5", "1"}) t.core->Song().AppendPart(code, "", "");
    t.core->Timeline().UpdateTimeline();
    engine::TrackRequest bass;
    bass.trackId = "2";
    bass.variationId = "201";
    bass.toneId = "2011";
    bass.blockIds = {"20001", "20002", "20052", "20003"};
    t.core->Timeline().AddTrack(bass);
    t.rig.pusher.Clear();

    EXPECT_EQ(t.Request("App_InsertPart", {c.target, c.code, "Bridge"}), "<none>");
    std::vector<std::string> codes;
    for (const auto& part : t.core->Song().parts) codes.push_back(part->codeId);
    EXPECT_EQ(codes, c.codes);
    // Each Flash_InsertPart row holds the new index, the given name, an unchecked third value and
    // the code.
    const Rows inserted = t.Pushed("Flash_InsertPart");
    if (c.pushedIndex < 0) {
      EXPECT_TRUE(inserted.empty());
      continue;
    }
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0][0], std::to_string(c.pushedIndex));
    EXPECT_EQ(inserted[0][1], "Bridge");
    EXPECT_EQ(inserted[0][3], c.code);
    EXPECT_EQ(t.core->Song().tracks[0]->Items()[static_cast<size_t>(c.pushedIndex)]->blockId, "0");
    // Exactly one block push arrives, for track 0 at the new index, with empty texts because the
    // cell is off.
    EXPECT_EQ(t.Pushed("Flash_SetBlockVariation"), (Rows{{"0", std::to_string(c.pushedIndex), "", ""}}));
    // Only the last Flash_SetTotalTime push is read, and its second argument must be 5, matching
    // the synced partCount checked next.
    EXPECT_EQ(t.Pushed("Flash_SetTotalTime").back()[1], "5");
    EXPECT_EQ(t.core->Sync().Timeline().partCount, 5);
  }
}

TEST_F(PartBlockCommandsTest, ThePartLimitStopsInsertAndCopyWithMessage1024) {
  // After filling, the song holds kMaxParts parts, which is 30 by the size check below, so both
  // requests hit the limit.
  FillTo(CFlashUI_Part::kMaxParts);
  t_.Request("App_InsertPart", {"0", "1", "one too many"});
  t_.Request("App_CopyPastePart", {"0", "1"});
  EXPECT_EQ(t_.core->Song().parts.size(), 30u);
  EXPECT_TRUE(t_.Pushed("Flash_InsertPart").empty());
  // The part-limit text is shown twice, once for each refused request, and the copy also adds no
  // part.
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>(2, std::string(settings::msg::kErrorPartLimit.defaultText))));
}

TEST_F(PartBlockCommandsTest, AnEditionWithTheEnglishFlagHasNoPartLimit) {
  engine::EngineOptions options;
  // A rig built with these site options lets a 31st part in and shows no message.
  options.site.siteCode = "QLNENG";
  options.site.siteOption = "1";
  CommandTestRig t(options);
  t.core->Song().AppendPart("1", "", "");
  // One appended part plus kMaxParts-1 timeline inserts brings the song to the limit without going
  // through the command path.
  for (int i = 1; i < CFlashUI_Part::kMaxParts; ++i) t.core->Timeline().InsertPart(0, "1", "", "", false);
  t.Request("App_InsertPart", {"0", "1", "31st"});
  EXPECT_EQ(t.core->Song().parts.size(), 31u);
  EXPECT_TRUE(t.ShownTexts().empty());
}

TEST_F(PartBlockCommandsTest, DeletePartAsksFirstAndRepliesWhetherItDeleted) {
  // With a No answer the reply is 0 and the song is unchanged. The question is shown once as a
  // YesNo box with the kAskDeletePart text.
  t_.presenter.answer = settings::kResultNo;
  EXPECT_EQ(t_.Request("App_DeletePart", {"2"}), "<number>0</number>");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "1", "5", "1"}));
  ASSERT_EQ(t_.presenter.shown.size(), 1u);
  EXPECT_EQ(t_.presenter.shown[0].first, settings::MessageType::YesNo);
  EXPECT_EQ(t_.presenter.shown[0].second, settings::msg::kAskDeletePart.defaultText);

  t_.presenter.answer = settings::kResultYes;
  // With Yes, part 2 (the G part) goes, and its bass cell 20052 goes with it.
  EXPECT_EQ(t_.Request("App_DeletePart", {"2"}), "<number>1</number>");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(Blocks(1), (std::vector<std::string>{"20001", "20002", "20003"}));
  EXPECT_EQ(t_.Pushed("Flash_DeletePart"), (Rows{{"2"}}));
  EXPECT_EQ(t_.Pushed("Flash_SetTotalTime").back()[1], "3");

  // Index 7 does not exist, so the reply is 0. The answer is still Yes, so the loop that follows
  // deletes parts until one is left.
  EXPECT_EQ(t_.Request("App_DeletePart", {"7"}), "<number>0</number>") << "no such part";
  while (t_.core->Song().parts.size() > 1) t_.Request("App_DeletePart", {"0"});
  t_.presenter.shown.clear();
  // Shown messages are cleared first, so back() holds the text of this refusal.
  EXPECT_EQ(t_.Request("App_DeletePart", {"0"}), "<number>0</number>") << "the last part stays";
  EXPECT_EQ(t_.ShownTexts().back(), settings::msg::kErrorLastPart.defaultText);
  EXPECT_EQ(t_.core->Song().parts.size(), 1u);
}

TEST_F(PartBlockCommandsTest, CopyPastePartPutsACopyOfTheSourceAfterTheTarget) {
  // Arguments are the target and then the source. A copy of part 0 is placed after part 2, at
  // index 3, and it carries part 0's blocks 10001 and 20001.
  t_.Request("App_CopyPastePart", {"2", "0"});
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "1", "5", "1", "1"}));
  EXPECT_EQ(Blocks(0), (std::vector<std::string>{"10001", "10003", "0", "10001", "10003"}));
  EXPECT_EQ(Blocks(1), (std::vector<std::string>{"20001", "20002", "20052", "20001", "20003"}));
  ASSERT_EQ(t_.Pushed("Flash_InsertPart").size(), 1u);
  EXPECT_EQ(t_.Pushed("Flash_InsertPart")[0][0], "3");
  // One block push per track for index 3, carrying the copied blocks' names.
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation"), (Rows{{"0", "3", "블록1", ""}, {"1", "3", "베이스1", ""}}));
  EXPECT_EQ(t_.core->Sync().Timeline().partCount, 5);

  // Target 9 lies outside the five parts, so the song keeps its size.
  t_.Request("App_CopyPastePart", {"9", "0"});
  EXPECT_EQ(t_.core->Song().parts.size(), 5u) << "a target outside the song copies nothing";
}

TEST_F(PartBlockCommandsTest, MovePartBeforeOrAfterTheTarget) {
  struct Case {
    std::string target, moving, position, reply;
    std::vector<std::string> order;  // part names afterwards
  };
  const std::vector<std::string> unchanged{"A", "B", "C", "D"};
  // Arguments are the target, the moving part and the position. Only the exact text "TRUE" puts
  // the moving part before the target; "true", "FALSE" and anything else put it after. For
  // example, target 0 and moving 2 give C,A,B,D with TRUE and A,C,B,D with FALSE. Moving a part
  // onto itself, a moving index of 4 or a target of -1 reply 0 and leave the order as it was.
  const Case cases[] = {
      {"0", "2", "TRUE", "1", {"C", "A", "B", "D"}},
      {"0", "2", "FALSE", "1", {"A", "C", "B", "D"}},
      {"3", "0", "true", "1", {"B", "C", "D", "A"}},  // only "TRUE" means before
      {"3", "0", "TRUE", "1", {"B", "C", "A", "D"}},
      {"1", "1", "TRUE", "0", unchanged},
      {"1", "4", "TRUE", "0", unchanged},
      {"-1", "2", "FALSE", "0", unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.moving + " " + c.position);
    CommandTestRig t;
    for (const char* name : {"A", "B", "C", "D"}) t.core->Song().AppendPart("1", name, "");
    engine::TrackRequest bass;
    bass.trackId = "2";
    bass.variationId = "201";
    bass.toneId = "2011";
    bass.blockIds = {"20001", "20002", "20003", "0"};
    t.core->Timeline().AddTrack(bass);
    // Each case has its own rig with parts named A–D and a bass track whose cells are 20001,
    // 20002, 20003 and off.
    EXPECT_EQ(t.Request("App_MovePart", {c.target, c.moving, c.position}), "<number>" + c.reply + "</number>");
    std::vector<std::string> names, blocks;
    for (const auto& part : t.core->Song().parts) names.push_back(part->codeText);
    EXPECT_EQ(names, c.order);
    for (const auto& item : t.core->Song().tracks[0]->Items()) blocks.push_back(item->blockId);
    // The blocks travel with their parts.
    const std::map<std::string, std::string> blockOf{{"A", "20001"}, {"B", "20002"}, {"C", "20003"}, {"D", "0"}};
    // Each block must sit at the same index as the part it started with, as looked up by name.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(blocks[i], blockOf.at(names[i]));
  }
}

TEST_F(PartBlockCommandsTest, ChangingAPartsCodeMovesItsCellsToTheNewChord) {
  t_.Request("App_SetCodeVariation", {"1", "5"});
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "5", "5", "1"}));
  // Flash_SetPart carries the index, the part name, the chord name "G" and the code.
  EXPECT_EQ(t_.Pushed("Flash_SetPart"), (Rows{{"1", "Part 1", "G", "5"}}));
  // Bass 2 of chord C becomes bass 2 of chord G (same position in the list).
  EXPECT_EQ(Blocks(1)[1], "20052");
  // The piano cell is pushed with an empty name because it is off in G. The bass cell is pushed as
  // 베이스2, the second block of G, matching 20052 above.
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation"), (Rows{{"0", "1", "", ""}, {"1", "1", "베이스2", ""}}))
      << "the piano has no block in G";

  t_.rig.pusher.Clear();
  // An unknown code 99 and a missing part 8 change nothing and push nothing.
  t_.Request("App_SetCodeVariation", {"1", "99"});
  t_.Request("App_SetCodeVariation", {"8", "1"});
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "5", "5", "1"}));
  EXPECT_TRUE(t_.rig.pusher.pushes.empty());
}

TEST_F(PartBlockCommandsTest, CodeInfoListSuggestsWhatFollowsThePreviousPartsChord) {
  const std::string none = "file://";
  // Part 1 follows part 0 (C): the MUBOTCHORD suggestions after C, by group.
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"1", "S", "", "0"})),
            (Rows{{"G", "0x5cd65c", "5", none}, {"Dm", "0x40a0f0", "2", none}, {"Em", "0xf0b030", "3", none}}));
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"1", "S", "", "2"})), (Rows{{"Dm", "0x40a0f0", "2", none}}));
  // Part 3 follows part 2 (G); the first part has no previous chord: the whole catalog.
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"3", "S", "", "0"})), (Rows{{"C", "0x5cd65c", "1", none}}));
  // Part 0 has no previous part, so all four catalog chords are listed.
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"0", "S", "", "0"})).size(), 4u);

  // An image that exists is addressed; the colour joins the name except for size L.
  const std::string folder = t_.rig.ModuleFolder() + "/img/code";
  // Creates two placeholder images under the rig's module folder. The code appears zero-padded as
  // 005, and the S file carries the colour suffix _2.
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/code-graph_S_005_2.png") << "png";
  std::ofstream(folder + "/code-graph_L_005.png") << "png";
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"1", "S", "2", "1"}))[0][3],
            "file://" + folder + "/code-graph_S_005_2.png");
  EXPECT_EQ(TableRows(t_.Request("App_GetCodeInfoList", {"1", "L", "2", "1"}))[0][3],
            "file://" + folder + "/code-graph_L_005.png");
  // Texts from the movie never leave the image folder.
  EXPECT_EQ(CFlashUI_Part::CodeImageAddress(t_.rig.ModuleFolder(), "S", "../../x", "5"), none);
  EXPECT_EQ(CFlashUI_Part::CodeImageAddress(t_.rig.ModuleFolder(), "S/../L", "", "5"), none);
}

TEST_F(PartBlockCommandsTest, SetPartNameStoresItAndShowsThePart) {
  t_.Request("App_SetPartName", {"2", "Chorus"});
  EXPECT_EQ(t_.core->Song().parts[2]->codeText, "Chorus");
  ASSERT_EQ(t_.view.calls.size(), 1u);
  // The view receives one complete invoke text with returntype "String". Part 2 is the G part, so
  // the chord is G and the code is 5.
  EXPECT_EQ(t_.view.calls[0],
            "<invoke name=\"Flash_SetPart\" returntype=\"String\"><arguments><number>2</number><string>Chorus</string>"
            "<string>G</string><string>5</string></arguments></invoke>");
  // Part 4 is past the last part, so the view gets no further call.
  t_.Request("App_SetPartName", {"4", "Nowhere"});
  EXPECT_EQ(t_.view.calls.size(), 1u);
}

TEST_F(PartBlockCommandsTest, BlockOffForPartSwitchesEveryCellOfThePart) {
  // "off" switches the cell of every track in part 0 off, and one push follows per track.
  t_.Request("App_SetBlockOffForPart", {"0", "off"});
  EXPECT_EQ(Blocks(0)[0], "0");
  EXPECT_EQ(Blocks(1)[0], "0");
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation"), (Rows{{"0", "0", "", ""}, {"1", "0", "", ""}}));
  t_.rig.pusher.Clear();
  // "On" switches the cells back on, and they read 10001 and 20001, the blocks listed first for
  // chord C.
  t_.Request("App_SetBlockOffForPart", {"0", "On"});
  EXPECT_EQ(Blocks(0)[0], "10001");
  EXPECT_EQ(Blocks(1)[0], "20001");
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation"), (Rows{{"0", "0", "블록1", ""}, {"1", "0", "베이스1", ""}}));
  t_.rig.pusher.Clear();
  // Part 9 does not exist, so nothing is pushed.
  t_.Request("App_SetBlockOffForPart", {"9", "off"});
  EXPECT_TRUE(t_.rig.pusher.pushes.empty());
}

TEST_F(PartBlockCommandsTest, BlockItemListListsTheBlocksOfTheCellWithTheirMarks) {
  // Arguments are track then part. Only 10001, the block now in the cell, has 1 in the third and
  // fourth columns.
  EXPECT_EQ(TableRows(t_.Request("App_GetBlockItemList", {"0", "0"})),
            (Rows{{"블록1", "10001", "1", "1", "0"}, {"블록2", "10002", "0", "0", "0"}, {"블록3", "10003", "0", "0", "0"}}));
  EXPECT_EQ(TableRows(t_.Request("App_GetBlockItemList", {"1", "2"})).size(), 3u) << "bass blocks of chord G";
  EXPECT_EQ(t_.Request("App_GetBlockItemList", {"0", "4"}), "<none>");
  EXPECT_EQ(t_.Request("App_GetBlockItemList", {"5", "0"}), "<none>");
}

TEST_F(PartBlockCommandsTest, SetBlockVariationTakesOnlyABlockThatFitsTheCell) {
  t_.Request("App_SetBlockVariation", {"1", "0", "20003"});
  EXPECT_EQ(Blocks(1)[0], "20003");
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation"), (Rows{{"1", "0", "베이스3", ""}}));
  t_.rig.pusher.Clear();
  // 20052 belongs to chord G, 10001 to the piano, and 99999 and "x" match no block. Each is
  // refused without a push.
  for (const std::string block : {"20052", "10001", "99999", "x"}) t_.Request("App_SetBlockVariation", {"1", "0", block});
  EXPECT_EQ(Blocks(1)[0], "20003") << "blocks of another chord or track change nothing";
  EXPECT_TRUE(t_.rig.pusher.pushes.empty());
  // "OFF" switches the cell off, storing "0".
  t_.Request("App_SetBlockVariation", {"1", "0", "OFF"});
  EXPECT_EQ(Blocks(1)[0], "0");
}

TEST_F(PartBlockCommandsTest, InitAllBlockAsksThenClearsEveryBlock) {
  t_.presenter.answer = settings::kResultNo;
  t_.Request("App_InitAllBlock");
  // After a No answer the piano cells still read as they did in SetUp, and the question appears
  // once.
  EXPECT_EQ(Blocks(0), (std::vector<std::string>{"10001", "10003", "0", "10003"}));
  EXPECT_EQ(t_.ShownTexts(), (std::vector<std::string>{std::string(settings::msg::kAskInitAllBlocks.defaultText)}));

  engine::TrackRequest effects;
  effects.trackId = "10";
  const int effectTrack = t_.core->Timeline().AddTrack(effects);
  // Adds an effect track with one item, so the later clear can be seen removing effect items as
  // well as blocks.
  ASSERT_GE(t_.core->Timeline().AddEffectItem(effectTrack, "111", 0), 0);
  t_.rig.pusher.Clear();
  t_.presenter.answer = settings::kResultYes;
  t_.Request("App_InitAllBlock");
  EXPECT_EQ(Blocks(0), std::vector<std::string>(4, "0"));
  EXPECT_EQ(Blocks(1), std::vector<std::string>(4, "0"));
  EXPECT_TRUE(t_.core->Song().tracks[static_cast<size_t>(effectTrack)]->Items().empty());
  // Two tracks times four parts gives eight block pushes, each with an empty name, plus one
  // Flash_DeleteEffectItem push for the effect item at index 0.
  EXPECT_EQ(t_.Pushed("Flash_SetBlockVariation").size(), 8u);
  for (const auto& push : t_.Pushed("Flash_SetBlockVariation")) EXPECT_EQ(push[2], "");
  EXPECT_EQ(t_.Pushed("Flash_DeleteEffectItem"), (Rows{{std::to_string(effectTrack), "0"}}));
}

TEST_F(PartBlockCommandsTest, AuditionsStopThePreviousPreviewAndAskThePreviewPlayer) {
  engine::CPrePlayThread* preview = t_.core->Preview();
  ASSERT_NE(preview, nullptr);
  // Polls FetchCount every 10 ms, at most 200 times, until it reaches count, then returns it. When
  // no fetch comes, the wait runs the full two seconds.
  auto waitForFetches = [&](int count) {
    for (int i = 0; i < 200 && preview->FetchCount() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return preview->FetchCount();
  };
  // The unknown block and code each push Flash_PreplayStop yet fetch nothing, so the stop comes
  // before the lookup.
  t_.Request("App_PreplayBlockVariation", {"0", "0", "99999"});
  t_.Request("App_PreplayCodeVariation", {"99"});
  EXPECT_EQ(t_.Pushed("Flash_PreplayStop").size(), 2u);
  EXPECT_EQ(waitForFetches(1), 0) << "unknown blocks and codes play nothing";

  // Each valid audition adds one fetch. The four stops show that every audition request stops the
  // previous preview.
  t_.Request("App_PreplayBlockVariation", {"0", "0", "10001"});
  EXPECT_EQ(waitForFetches(1), 1);
  t_.Request("App_PreplayCodeVariation", {"1"});
  EXPECT_EQ(waitForFetches(2), 2);
  EXPECT_EQ(t_.Pushed("Flash_PreplayStop").size(), 4u);
}

TEST_F(PartBlockCommandsTest, CommandsTraceTheirNameAndLabelledArguments) {
  TraceCapture trace;
  t_.Request("App_MovePart", {"0", "2", "TRUE"});
  std::vector<std::string> lines;
  for (const TraceEntry& entry : trace.Lines()) lines.push_back(entry.text);
  // The first four trace lines are the command name and its three labelled arguments. The position
  // "TRUE" is traced as a word rather than as the raw text.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"App_MovePart", "대상 파트 ==> 0", "옴길 파트 ==> 2", "위치 ==> 앞"}));
}

}  // namespace
}  // namespace bridge_test
