/*
 * Exercises the timeline editor on a real engine built from an EngineRig. Each test adds tracks
 * through TrackRequest plans and then edits parts, blocks, variations and effect items. It reads
 * the result back from the song's tracks and parts, the Flash pushes and the presenter's messages.
 * All tests start from the three-part song made in SetUp, so the bar and part lengths in the
 * expected values follow from its tempo and metre. Tracks stay ordered by kind, so an index that
 * AddTrack returns can be shifted by later additions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestSupport.h"
#include "engine/BlockPlayback.h"
#include "engine/CStatic_Track.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"

namespace engine::testing {
namespace {

class SongAssemblyTest : public ::testing::Test {
 protected:
  // Builds a three-part song at 120 bpm, 4 beats per bar and 4 bars per part, so a bar lasts 2000
  // ms and a part 8000 ms. The pusher is cleared last, so each test sees only its own pushes.
  void SetUp() override {
    engine_ = rig_.MakeEngine();
    auto& style = engine_->Song().header.style;
    style.bpm = 120;
    style.beatsPerBar = "4";
    style.barsPerPart = "4";
    for (int i = 0; i < 3; ++i) engine_->Song().AppendPart("1", "C", "");
    timeline().UpdateTimeline();
    rig_.pusher.Clear();
  }
  CStatic_Track& timeline() { return engine_->Timeline(); }
  std::vector<std::unique_ptr<CData_Track>>& tracks() { return engine_->Song().tracks; }
  // Adds an instrument track with one block id per part, where 0 means off; solo 1 makes it the
  // solo track. Returns the index that AddTrack gives.
  int AddPiano(std::vector<std::string> blocks = {"10001", "0", "10003"}, std::string solo = "0") {
    TrackRequest plan;
    plan.trackId = "1";
    plan.variationId = "101";
    plan.toneId = "1011";
    plan.blockIds = std::move(blocks);
    plan.solo = std::move(solo);
    return timeline().AddTrack(plan);
  }
  int AddKind(const std::string& trackId) {
    TrackRequest plan;
    plan.trackId = trackId;
    return timeline().AddTrack(plan);
  }
  std::vector<std::string> ShownCodes() {
    std::vector<std::string> texts;
    for (const auto& shown : rig_.presenter.shown) texts.push_back(shown.second);
    return texts;
  }

  EngineRig rig_;
  // Declared after rig_, so the engine is destroyed before the rig it was made from.
  std::unique_ptr<CEngineMain> engine_;
};

TEST_F(SongAssemblyTest, TimelineArithmeticAndPickupStarts) {
  // 3 + 1 + 6 = 10 parts. 10 x 8000 ms gives the 80000 ms song end, seen by the sync timeline and
  // pushed to Flash as the part time.
  engine_->Song().AppendPart("1", "C", "");
  for (int i = 0; i < 6; ++i) engine_->Song().AppendPart("1", "C", "");
  timeline().UpdateTimeline();
  EXPECT_EQ(timeline().BarLengthMs(), 2000);
  EXPECT_EQ(timeline().PartLengthMs(), 8000);
  EXPECT_EQ(timeline().SongEndMs(), 80000);
  const SyncTimeline sync = engine_->Sync().Timeline();
  EXPECT_EQ(sync.partCount, 10);
  EXPECT_EQ(sync.songEndMs, 80000);
  EXPECT_EQ(std::get<int>(rig_.pusher.Named("Flash_SetPartperTime").back().arguments[0]), 8000);

  // Block 10003 leads in by two quarter bars: it starts 1000 ms before its part.
  const int index = AddPiano({"10001", "10003", "0"});
  const auto& items = tracks()[static_cast<size_t>(index)]->Items();
  // There is one item per part although only three block ids were given. items[1] sits 1000 ms
  // before its part's 8000 ms start.
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0]->position, 0);
  EXPECT_EQ(items[1]->position, 7000);
  EXPECT_FALSE(items[0]->soundPath.empty());
  EXPECT_TRUE(items[2]->soundPath.empty()) << "an off block has no sound";
  EXPECT_NE(BlockPlayback::Of(*items[0])->State(), 2) << "nothing was delivered yet";
}

// Each new track lands at index 0 because its kind sorts ahead of every track present. The
// resulting top-to-bottom order is instrument 1, effect 10, record 14, lyrics 15.
TEST_F(SongAssemblyTest, TracksKeepTheirKindOrderAndRefuseMovesAndCopiesThatBreakIt) {
  const int lyrics = AddKind("15");
  const int record = AddKind("14");
  const int effect = AddKind("10");
  const int piano = AddPiano();
  EXPECT_EQ((std::vector<int>{lyrics, record, effect, piano}), (std::vector<int>{0, 0, 0, 0}));
  std::vector<std::string> order;
  for (const auto& track : tracks()) order.push_back(track->TrackId());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "10", "14", "15"}));
  EXPECT_EQ(tracks()[1]->trackName, "효과음 트랙");
  EXPECT_EQ(tracks()[2]->Items().size(), 0u) << "record tracks get no blocks per part";

  // A second lyrics track is refused with kSecondLyricsTrack. It and the four refused moves and
  // copies each show one message, five in all.
  EXPECT_EQ(AddKind("15"), kSecondLyricsTrack);
  EXPECT_FALSE(timeline().MoveTrack(0, 1));  // instrument below the effect track
  EXPECT_FALSE(timeline().MoveTrack(2, 0));  // record above the instrument track
  EXPECT_FALSE(timeline().CopyTrack(0, 1));  // effect tracks are not copied
  EXPECT_FALSE(timeline().CopyTrack(1, 0));  // a copy below the effect track
  const auto shown = ShownCodes();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_NE(shown[0].find("가사 트랙은 하나만"), std::string::npos);
  EXPECT_NE(shown[1].find("효과음트랙보다 아래에"), std::string::npos);  // 2002
  EXPECT_NE(shown[2].find("일반트랙보다 위에"), std::string::npos);      // 2011
  EXPECT_NE(shown[3].find("복사를 할 수 없습니다"), std::string::npos);  // 1017
  EXPECT_NE(shown[4].find("효과음트랙보다 아래에"), std::string::npos);

  // The copy goes directly below its source and gets its own BlockPlayback for each item.
  ASSERT_TRUE(timeline().CopyTrack(0, 0));
  ASSERT_EQ(tracks().size(), 5u);
  const auto& copy = *tracks()[1];
  EXPECT_EQ(copy.TrackId(), "1");
  ASSERT_EQ(copy.Items().size(), 3u);
  EXPECT_EQ(copy.Items()[2]->blockId, "10003");
  EXPECT_NE(BlockPlayback::Of(*copy.Items()[2]), BlockPlayback::Of(*tracks()[0]->Items()[2]));
  EXPECT_TRUE(timeline().MoveTrack(1, 0));
}

TEST_F(SongAssemblyTest, ATrackAddedDuringSoloStartsMutedAndDeletingTheSoloTrackRestoresMutes) {
  // A track added while another is soloed starts muted, with muteCopy false holding the mute to
  // restore. Deleting the solo track restores it, and an index past the end is refused.
  const int soloed = AddPiano({"10001"}, "1");
  const int added = AddPiano();
  EXPECT_TRUE(tracks()[static_cast<size_t>(added)]->mute);
  EXPECT_FALSE(tracks()[static_cast<size_t>(added)]->muteCopy);
  EXPECT_FALSE(tracks()[static_cast<size_t>(soloed)]->mute);
  ASSERT_TRUE(timeline().DeleteTrack(soloed));
  ASSERT_EQ(tracks().size(), 1u);
  EXPECT_FALSE(tracks()[0]->mute) << "leaving solo gives every track its saved mute back";
  EXPECT_FALSE(timeline().DeleteTrack(5));
}

TEST_F(SongAssemblyTest, PartsInsertAndDeleteWithTheirBlocks) {
  AddPiano();
  AddKind("10");
  // Tracks are the piano at 0 and an effect track at 1. InsertPart refuses an unknown chord id and
  // an index past the part count.
  EXPECT_FALSE(timeline().InsertPart(0, "999", "X", "", false)) << "unknown chord";
  EXPECT_FALSE(timeline().InsertPart(7, "2", "X", "", false)) << "beyond the part count";
  // The new part goes after part 0, and parts[1] gets chord 2. The piano gets an off cell there
  // and its old part 1 moves to 2, while the effect track, which has no per-part items, gets none.
  ASSERT_TRUE(timeline().InsertPart(0, "2", "Dm", "", false));
  ASSERT_EQ(engine_->Song().parts.size(), 4u);
  EXPECT_EQ(engine_->Song().parts[1]->codeId, "2");
  EXPECT_EQ(tracks()[0]->Items().size(), 4u);
  EXPECT_EQ(tracks()[0]->Items()[1]->blockId, "0");
  EXPECT_EQ(tracks()[0]->Items()[2]->blockId, "0") << "the old second part moved on";
  EXPECT_EQ(tracks()[1]->Items().size(), 0u);
  EXPECT_EQ(std::get<int>(rig_.pusher.Named("Flash_InsertPart").at(0).arguments[0]), 1);
  EXPECT_EQ(engine_->Sync().Timeline().partCount, 4);

  // Three deletions leave one part. The next deletion with false is refused with a message, while
  // true removes even the last part.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(timeline().DeletePart(0, false));
  EXPECT_FALSE(timeline().DeletePart(0, false));
  EXPECT_EQ(engine_->Song().parts.size(), 1u);
  EXPECT_NE(ShownCodes().back().find("최소 한개이상"), std::string::npos);  // 1018
  EXPECT_EQ(tracks()[0]->Items().size(), 1u);
  EXPECT_EQ(timeline().SongEndMs(), 8000);
  ASSERT_TRUE(timeline().DeletePart(0, true));
  EXPECT_TRUE(engine_->Song().parts.empty());
}

TEST_F(SongAssemblyTest, PartCopyAndMoveCarryTheirBlocks) {
  AddPiano({"10001", "0", "10003"});
  // The copy of part 0 lands at index 2 with its sound, giving [10001, 0, 10001, 10003]. Moving
  // part 3 then puts 10003 first and 10001 last. items refers to the track's container, so it sees
  // each edit.
  ASSERT_TRUE(timeline().CopyPart(1, 0));
  const auto& items = tracks()[0]->Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2]->blockId, "10001");
  EXPECT_FALSE(items[2]->soundPath.empty());
  ASSERT_TRUE(timeline().MovePart(3, 0, true));
  EXPECT_EQ(items[0]->blockId, "10003");
  EXPECT_EQ(items[3]->blockId, "10001");
}

TEST_F(SongAssemblyTest, BlocksSwitchOffAndBackOn) {
  AddPiano();
  // Switching a block off sets its id to 0 and clears its sound path on the same item. A second
  // off is refused, and switching on brings back 10001 with its sound.
  ASSERT_TRUE(timeline().SetBlockOn(0, 0, false));
  const CData_Song& item = *tracks()[0]->Items()[0];
  EXPECT_EQ(item.blockId, "0");
  EXPECT_TRUE(item.soundPath.empty());
  EXPECT_FALSE(timeline().SetBlockOn(0, 0, false));
  ASSERT_TRUE(timeline().SetBlockOn(0, 0, true));
  EXPECT_EQ(item.blockId, "10001");
  EXPECT_FALSE(item.soundPath.empty());
  timeline().SetTrackBlocks(0, false, false);
  for (const auto& each : tracks()[0]->Items()) EXPECT_EQ(each->blockId, "0");
  // Switching the whole track back on restores 10003 in part 2 as well.
  timeline().SetTrackBlocks(0, true, false);
  EXPECT_EQ(tracks()[0]->Items()[2]->blockId, "10003");
}

TEST_F(SongAssemblyTest, SpecialTracksGrowAndShrinkSpecialParts) {
  TrackRequest plan;
  plan.trackId = "18";
  plan.variationId = "1080";
  plan.toneId = "18011";
  const int special = timeline().AddTrack(plan);
  ASSERT_EQ(CStatic_Track::SpecialKind(*tracks()[static_cast<size_t>(special)]), "SP");
  AddPiano();
  EXPECT_FALSE(timeline().SetBlockVariation(special, 1, "0")) << "off on an ordinary part changes nothing";
  // Turning on a block of the SP track on part 1 inserts a special part there, growing the song
  // from 3 to 4 parts. Turning it off again removes the emptied part.
  ASSERT_TRUE(timeline().SetBlockVariation(special, 1, "180001"));
  ASSERT_EQ(engine_->Song().parts.size(), 4u);
  EXPECT_TRUE(engine_->Song().parts[1]->IsSpecialPart());
  EXPECT_EQ(tracks()[static_cast<size_t>(special)]->Items()[1]->blockId, "180001");
  ASSERT_TRUE(timeline().SetBlockVariation(special, 1, "0"));
  EXPECT_EQ(engine_->Song().parts.size(), 3u) << "the emptied special part goes";
  EXPECT_FALSE(engine_->Song().parts[1]->IsSpecialPart());
}

TEST_F(SongAssemblyTest, ANewVariationKeepsTheTimbreAndFollowsTheSpecialPartRules) {
  // Piano A's soft tone has no twin in Piano B: its first tone is taken.
  TrackRequest piano;
  piano.trackId = "1";
  piano.variationId = "101";
  piano.toneId = "1013";
  piano.blockIds = {"10001", "0", "10003"};
  const int index = timeline().AddTrack(piano);
  rig_.pusher.Clear();
  // The change pushes the new name with an empty kind, the timbre with 1, one colour change and
  // one block variation per part (three). It also marks the timeline modified.
  ASSERT_TRUE(timeline().SetTrackVariation(index, "102"));
  const auto& track = dynamic_cast<const CData_NormalTrack&>(*tracks()[static_cast<size_t>(index)]);
  EXPECT_EQ(track.variationId, "102");
  EXPECT_EQ(track.toneId, "1021");
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariation").back().arguments,
            (std::vector<FlashArg>{index, std::string("피아노 B"), std::string()}));
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTimbreVariation").back().arguments,
            (std::vector<FlashArg>{index, std::string("어둡게"), 1}));
  EXPECT_EQ(rig_.pusher.Named("Flash_ChangeTrackColor").size(), 1u);
  EXPECT_EQ(rig_.pusher.Named("Flash_SetBlockVariation").size(), 3u);
  EXPECT_TRUE(timeline().Modified());
  // Back to Piano A: its dark tone has the same timbre (TONE_ID 2).
  ASSERT_TRUE(timeline().SetTrackVariation(index, "101"));
  EXPECT_EQ(track.toneId, "1012");

  // A special part, then the special-kind rules per track kind.
  TrackRequest fx;
  fx.trackId = "18";
  fx.variationId = "1080";
  fx.toneId = "18011";
  const int special = timeline().AddTrack(fx);
  // Creates a special part at index 1, so later tracks have four cells; the drum track and the 356
  // track get a block in each.
  ASSERT_TRUE(timeline().SetBlockVariation(special, 1, "180001"));
  ASSERT_TRUE(engine_->Song().parts[1]->IsSpecialPart());
  auto cell = [&](int t, int part) { return tracks()[static_cast<size_t>(t)]->Items()[static_cast<size_t>(part)]->blockId; };
  TrackRequest drum;
  drum.trackId = "9";
  drum.variationId = "901";
  drum.toneId = "9011";
  drum.blockIds = {"90001", "90001", "90001", "90001"};
  const int drums = timeline().AddTrack(drum);
  TrackRequest sub = fx;
  sub.variationId = "356";
  sub.blockIds = {"180001", "180001", "180001", "180001"};
  const int subTrack = timeline().AddTrack(sub);

  rig_.pusher.Clear();
  // A variation change clears the track's cell on the special part and keeps its others; an SP
  // variation clears every cell. Argument 2 of the push gives the new kind.
  ASSERT_TRUE(timeline().SetTrackVariation(drums, "902"));
  EXPECT_EQ(cell(drums, 1), "0") << "the drum track leaves the special part";
  EXPECT_EQ(cell(drums, 2), "90001");
  ASSERT_TRUE(timeline().SetTrackVariation(subTrack, "1801"));
  EXPECT_EQ(cell(subTrack, 1), "0") << "a former SPSUB track leaves the special part";
  EXPECT_EQ(cell(subTrack, 0), "180001");
  ASSERT_TRUE(timeline().SetTrackVariation(subTrack, "1082"));
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariation").back().arguments[2], FlashArg(std::string("SP")));
  for (int part = 0; part < 4; ++part) EXPECT_EQ(cell(subTrack, part), "0") << "an SP track loses every block";
  ASSERT_TRUE(timeline().SetTrackVariation(special, "356"));
  EXPECT_EQ(cell(special, 1), "0");
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariation").back().arguments[2], FlashArg(std::string("SPSUB")));

  // Record and lyrics tracks have no variation; nor does a track that is not there.
  const int record = AddKind("14");
  const int lyrics = AddKind("15");
  EXPECT_FALSE(timeline().SetTrackVariation(record, "101"));
  EXPECT_FALSE(timeline().SetTrackVariation(lyrics, "101"));
  EXPECT_FALSE(timeline().SetTrackVariation(99, "101"));

  // The first track of the active event song is marked as the event's.
  engine_->Song().header.eventNo = "7";
  engine_->Queries()->SetEventNo("7");
  ASSERT_TRUE(timeline().SetTrackVariation(0, "102"));
  EXPECT_EQ(rig_.pusher.Named("Flash_SetTrackVariation").back().arguments[2], FlashArg(std::string("EVENT")));
  engine_->Queries()->SetEventNo("0");
  engine_->Song().header.eventNo = "0";
}

TEST_F(SongAssemblyTest, EffectItemsSnapToTheGridAndMove) {
  struct Case {
    int position, snap, expected;
  } cases[] = {{1250, 4, 1500}, {1200, 4, 1000}, {1000, 4, 1000}, {2250, 4, 2500},
               {1250, 0, 1250}, {0, 4, 0},       {-20, 4, -20},   {1250, 5000, 1250}};
  // With 4 beats and 120 bpm a snap of 4 gives a 500 ms grid, and halves round up: 1250 gives 1500
  // and 1200 gives 1000. A snap of 0 or 5000, or a negative position, leaves the position
  // unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(SnapEffectPosition(c.position, c.snap, 4, 120), c.expected) << c.position << " / " << c.snap;

  // Index -1 with no effect track and no Yes from the presenter returns -1. On a real effect track
  // the first item gets index 0 and a sound path.
  EXPECT_EQ(timeline().AddEffectItem(-1, "111", 500), -1) << "no effect track and no presenter yes";
  const int effect = AddKind("10");
  ASSERT_EQ(timeline().AddEffectItem(effect, "111", 500), 0);
  const CData_Song& item = *tracks()[static_cast<size_t>(effect)]->Items()[0];
  EXPECT_FALSE(item.soundPath.empty());
  ASSERT_TRUE(timeline().MoveItem(effect, 0, 1500));
  EXPECT_EQ(item.position, 1500);
}

TEST_F(SongAssemblyTest, DeletingARecordTrackDeletesItsTakeFilesInTheRecordFolderOnly) {
  const int record = AddKind("14");
  const std::string inFolder = rig_.store->RecordFolder() + "/take1.wav";
  const std::string outside = rig_.dir.File("keep.wav");
  std::ofstream(inFolder) << "x";
  std::ofstream(outside) << "x";
  CData_Track& track = *tracks()[static_cast<size_t>(record)];
  // A bare file name resolves inside the record folder, and that file is deleted with the track. A
  // full path outside the folder is left on disk.
  for (const std::string& path : {std::string("take1.wav"), outside}) {
    auto take = std::make_unique<CData_RecordSong>();
    take->soundPath = path;
    engine_->Players().Attach(track.AddItem(std::move(take)), track);
  }
  ASSERT_TRUE(timeline().DeleteTrack(record));
  EXPECT_FALSE(std::filesystem::exists(inFolder));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace engine::testing
