/*
 * Checks how content items get their sound files. Sound names map to hashed file names inside a
 * two-level numbered folder, track ids pick a block table and letter, and chords are normalised
 * per track. The BlockQueriesTest fixture opens a database, optionally with the event database,
 * and builds CatalogQueries and then BlockQueries from it. ContentItemResolver rebuilds items from
 * a track, variation and chord, and reports downloads and releases to a sink that records them.
 */
#include <gtest/gtest.h>

#include <set>

#include "content/BlockQueries.h"
#include "content/ContentItemResolver.h"
#include "content/ContentTestSupport.h"
#include "content/SoundNames.h"
#include "song/CData_EffectSong.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_Song.h"

namespace content {
namespace {

using testing::Column;
using testing::OpenedContent;
using Ids = std::vector<std::string>;

// Expected names computed outside the program (Python hashlib and the
// folder hash written out by hand).
TEST(SoundNames, NameFolderAndPathMatchIndependentlyComputedValues) {
  const struct {
    const char* base;
    const char* path;
  } cases[] = {
      {"1234V_ef", "255/657/1d1580519df1b45acba6043e7aa61673.rbf"},
      {"10001S_ef", "263/895/3aed42701741ecfcd52a4d5bf5052dd6.rbf"},
      {"111E_ef", "120/752/04367c32a8b2a6d898b9b23a99012b9b.rbf"},
      {"90002D_ef", "807/766/4123617de528fc92b8301518cbee3813.rbf"},
      {"10001_ef", "853/892/cc6a63433faea848423de83d72c4e881.rbf"},
  };
  // Each path is two numbered folder levels, then a 32-hex-digit name with .rbf.
  for (const auto& c : cases) EXPECT_EQ(SoundPathOfBase(c.base), c.path) << c.base;
  // BlockSoundPath appends the letter and "_ef" to the id, EffectSoundPath uses the letter E, and
  // ChordPreviewPath adds no letter.
  EXPECT_EQ(BlockSoundPath("1234", "V"), SoundPathOfBase("1234V_ef"));
  EXPECT_EQ(EffectSoundPath("111"), SoundPathOfBase("111E_ef"));
  EXPECT_EQ(ChordPreviewPath("10001"), SoundPathOfBase("10001_ef"));
  // Bytes above 0x7F count as negative numbers in the folder hash.
  EXPECT_EQ(SoundFolder("\xff\x80" "abc"), "284/129");
  // The same name gives a different file for each kind, and non-ASCII names are accepted.
  EXPECT_EQ(PresongPath("Pop", PresongKind::Style), "presong/3530650decf1fbabf29b396471de7e75.rbf");
  EXPECT_EQ(PresongPath("Pop", PresongKind::Tempo), "presong/12a6e345fb1613adbdcdc62ee398f321.rbf");
  EXPECT_EQ(PresongPath("가나다", PresongKind::Style), "presong/933866872c3443cad2921e4ce56f2e40.rbf");
}

TEST(SoundNames, FolderIsStableAndWithinRange) {
  for (int i = 0; i < 200; ++i) {
    // The folder is hashed from the file name, not from the base, and must be the same on every
    // call, with both halves in 0..999.
    const std::string name = SoundFileName(std::to_string(i) + "S_ef");
    const std::string folder = SoundFolder(name);
    EXPECT_EQ(folder, SoundFolder(name));
    const size_t slash = folder.find('/');
    ASSERT_NE(slash, std::string::npos);
    const int high = std::stoi(folder.substr(0, slash));
    const int low = std::stoi(folder.substr(slash + 1));
    EXPECT_TRUE(high >= 0 && high <= 999 && low >= 0 && low <= 999) << folder;
  }
}

TEST(SoundNames, BlockTablesAndChordNormalisation) {
  const struct {
    const char* track;
    const char* table;
    const char* letter;
  } tables[] = {{"9", "SONGPARAMD", "D"},  {"10", "EFFECTBLOCK", "E"}, {"11", "SONGPARAMV", "V"},
                {"13", "SONGPARAMR", "R"}, {"18", "SONGPARAMF", "F"},  {"17", "SONGPARAMS", "S"},
                {"1", "SONGPARAMS", "S"}};
  // Track 9 maps to D, 10 to the effect table with E, 11 to V, 13 to R and 18 to F, while tracks 1
  // and 17 share SONGPARAMS with S.
  for (const auto& t : tables) {
    EXPECT_EQ(BlockTableOf(t.track).table, t.table);
    EXPECT_EQ(BlockTableOf(t.track).letter, t.letter);
  }
  const struct {
    const char* track;
    const char* chord;
    const char* expected;
  } chords[] = {{"1", "0", "1"},  {"1", "5", "5"},  {"11", "0", "1"}, {"13", "5", "0"},
                {"9", "3", "0"},  {"10", "2", "0"}, {"18", "0", "0"}, {"17", "0", "1"}};
  // On track 1, chord 0 becomes 1 and chord 5 stays 5; track 11 and track 17 map 0 to 1; tracks 9,
  // 10, 13 and 18 give 0 for any chord.
  for (const auto& c : chords) EXPECT_EQ(NormalizeChord(c.track, c.chord), c.expected) << c.track << "/" << c.chord;
}

class BlockQueriesTest : public ::testing::Test {
 protected:
  // Language 1 selects the ENG column, and TearDown sets it back to 0 for later tests.
  void SetUp() override { SetLanguage(1); }
  void TearDown() override { SetLanguage(0); }

  // Each call replaces all three objects, each built from the one before. Members are declared in
  // that order, so destruction runs blocks_, then catalog_, then content_.
  BlockQueries& Open(bool withEventDb, const std::string& eventNo = "0") {
    content_ = std::make_unique<OpenedContent>(withEventDb);
    catalog_ = std::make_unique<CatalogQueries>(content_->db);
    // Pins the time the catalog queries use, and sets which event number applies.
    catalog_->SetNow(testing::kFixtureNow);
    catalog_->SetEventNo(eventNo);
    blocks_ = std::make_unique<BlockQueries>(*catalog_);
    return *blocks_;
  }

  std::unique_ptr<OpenedContent> content_;
  std::unique_ptr<CatalogQueries> catalog_;
  std::unique_ptr<BlockQueries> blocks_;
};

TEST_F(BlockQueriesTest, CellBlockListAndTheCurrentBlocksTiming) {
  BlockQueries& b = Open(true);
  // Arguments are track, variation and chord; the result is list text whose kCellId column lists
  // the block ids.
  const std::string list = b.CellBlockList("1", "1011", "1");
  EXPECT_EQ(Column(list, kCellId), (Ids{"10001", "10002", "10003"}));
  EXPECT_EQ(testing::Rows(list)[0],
            (ListRow{"4", "0", "1000", "900", "60", "OFF", "Block 1", "0", "10001", "0", "110", "1"}));
  // On track 1, chord 0 normalises to 1, so the list is the same.
  EXPECT_EQ(b.CellBlockList("1", "1011", "0"), list) << "chord 0 queries chord 1";
  const BlockTiming timing = FindBlockTiming(list, "10003");
  EXPECT_TRUE(timing.found);
  EXPECT_EQ(timing.preplay, "2");
  EXPECT_EQ(timing.volume, "700");
  EXPECT_EQ(timing.pan, "62");
  // 2666 / 4 = 666.5 ms per beat, times a preplay of 2 gives 1333.
  EXPECT_EQ(timing.PickupMs(2666), 1333) << "two quarter bars of a 90 BPM 4/4 bar, truncated";
  // Block 10001 has no pickup, so the result is 0 for any bar length.
  EXPECT_EQ(FindBlockTiming(list, "10001").PickupMs(2666), 0);
  EXPECT_FALSE(FindBlockTiming(list, "99").found);

  // With event number 7 and the event database attached, event block 50001 is listed first.
  catalog_->SetEventNo("7");
  EXPECT_EQ(Column(b.CellBlockList("1", "1011", "1"), kCellId), (Ids{"50001", "10001", "10002", "10003"}));
}

TEST_F(BlockQueriesTest, KeysFirstBlocksExistenceAndPreviewData) {
  BlockQueries& b = Open(false);
  EXPECT_EQ(b.BlockKey("1", "1011", "1", "10002"), "10001") << "REF_ID is the key";
  EXPECT_EQ(b.BlockKey("1", "1011", "1", "10003"), "10003") << "REF_ID 0: own id";
  EXPECT_EQ(b.BlockKey("1", "1011", "2", "10003"), "") << "another chord";
  // The vocal block 110001 is known by key 1234.
  EXPECT_EQ(b.BlockKey("11", "11011", "0", "110001"), "1234");
  EXPECT_EQ(b.FirstBlock("1", "1011", "2"), "10011");
  EXPECT_EQ(b.FirstBlock("13", "13011", "7"), "130001") << "rap blocks are chord 0";
  EXPECT_EQ(b.FirstBlockOfVariation("1", "101", "0"), "10001");
  EXPECT_EQ(b.FirstBlockOfVariation("2", "201", "5"), "20051");
  EXPECT_TRUE(b.BlockExists("11", "11011", "1234"));
  EXPECT_TRUE(b.BlockExists("1", "1011", "10001"));
  EXPECT_FALSE(b.BlockExists("1", "1011", "10002")) << "a block that reuses another's audio is known by its key";
  EXPECT_FALSE(b.BlockExists("1", "1012", "10001"));
  // Start and end come back as text taken from the row.
  const BlockQueries::PreRoll preRoll = b.PreRollTimes("1", "10001");
  EXPECT_EQ(preRoll.start, "100");
  EXPECT_EQ(preRoll.end, "900");
  EXPECT_EQ(b.ChordProbe("2"), "10011");
  // Chord 9 has no block on the probed track, so the result is empty.
  EXPECT_EQ(b.ChordProbe("9"), "");
  const BlockQueries::EffectInfo info = b.EffectBlockInfo("111");
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.name, "Shower");
  EXPECT_EQ(info.length, "2.5");
  // Without the event database, event block 5111 is not found; the next test finds it.
  EXPECT_FALSE(b.EffectBlockInfo("5111").found);
  // An id with trailing text finds nothing rather than matching every row.
  EXPECT_EQ(b.BlockKey("1", "1011", "1", "10002 OR 1=1"), "");
  EXPECT_FALSE(b.BlockExists("1", "1011", "x"));
}

TEST_F(BlockQueriesTest, EffectBlockInfoOfEventBlocksInEventSongs) {
  BlockQueries& b = Open(true, "7");
  // With the event database attached and event number 7, block 5111 resolves from the event data.
  EXPECT_EQ(b.EffectBlockInfo("5111").name, "Event Shower");
}

TEST_F(BlockQueriesTest, EquivalentBlockByNameForDrumsAndByPositionElsewhere) {
  BlockQueries& b = Open(false);
  EXPECT_EQ(b.EquivalentBlock("9", "9021", "3", "90002"), "90102") << "the fill keeps its name";
  EXPECT_EQ(b.EquivalentBlock("9", "9021", "3", "90003"), "90101") << "no crash in the new tone: first block";
  EXPECT_EQ(b.EquivalentBlock("2", "2011", "5", "20003"), "20053") << "third bass block stays third";
  EXPECT_EQ(b.EquivalentBlock("2", "2012", "1", "20003"), "20101") << "no third block: first block";
  // Ids "0" and "" have no equivalent and give an empty result.
  EXPECT_EQ(b.EquivalentBlock("2", "2011", "5", "0"), "");
  EXPECT_EQ(b.EquivalentBlock("2", "2011", "5", ""), "");
}

// Records what resolution hands on to the download worker and the players.
class RecordingSink : public ItemSoundSink {
 public:
  // Records the path at the moment of queueing, so each test can count and compare queued
  // downloads.
  void QueueDownload(CData_Song& item) override { queued.push_back(item.soundPath); }
  void ReleaseSound(CData_Song&) override { ++released; }
  std::vector<std::string> queued;
  int released = 0;
};

TEST_F(BlockQueriesTest, RebuildingAnItemResolvesItsKeyTimingAndPath) {
  Open(false);
  RecordingSink sink;
  ContentItemResolver resolver(*catalog_, &sink);

  CData_Song item("10002");
  // Keep mode looks up the key of 10002, which is 10001. It then fills candidates and REF_IDs from
  // the cell list and builds the path from "10001S_ef", since track 1 uses S. Queue mode hands the
  // item to the sink once.
  const ItemRebuild rebuilt = resolver.RebuildItem(item, {"1", "1011", "1"}, BlockChoice::Keep, DownloadMode::Queue);
  EXPECT_EQ(item.blockId, "10001") << "replaced by its key";
  EXPECT_EQ(item.candidateIds, (Ids{"10001", "10002", "10003"}));
  EXPECT_EQ(item.candidateRefIds, (Ids{"0", "10001", "0"}));
  EXPECT_EQ(rebuilt.soundPath, SoundPathOfBase("10001S_ef"));
  EXPECT_EQ(item.soundPath, rebuilt.soundPath);
  EXPECT_EQ(rebuilt.timing.volume, "900");
  EXPECT_EQ(sink.queued, (Ids{rebuilt.soundPath}));

  // A new chord: the block at the same position of the new list.
  CData_Song bass("20003");
  resolver.RebuildItem(bass, {"2", "2011", "1"}, BlockChoice::Keep, DownloadMode::Skip);
  // MusicalEquivalent moves 20003, third in the chord 1 list, to the third block of the chord 5
  // list, 20053.
  const ItemRebuild moved =
      resolver.RebuildItem(bass, {"2", "2011", "5"}, BlockChoice::MusicalEquivalent, DownloadMode::Skip);
  EXPECT_EQ(bass.blockId, "20053");
  EXPECT_EQ(bass.candidateIds, (Ids{"20051", "20052", "20053"}));
  EXPECT_EQ(moved.soundPath, SoundPathOfBase("20053S_ef"));
  EXPECT_EQ(sink.queued.size(), 1u) << "Skip queues nothing";

  // The vocal block that reuses block 1234's audio.
  CData_Song vocal("110001");
  // Track 11 uses V, so the item resolves to the path listed above for "1234V_ef".
  EXPECT_EQ(resolver.RebuildItem(vocal, {"11", "11011", "0"}, BlockChoice::Keep, DownloadMode::Skip).soundPath,
            "255/657/1d1580519df1b45acba6043e7aa61673.rbf");
}

TEST_F(BlockQueriesTest, OffUnknownAndEmptyCellsResolveToNoSound) {
  Open(false);
  RecordingSink sink;
  ContentItemResolver resolver(*catalog_, &sink);

  // Block id "0" is off: the old path is cleared and the sink is asked once to release the sound.
  CData_Song off("0");
  off.soundPath = "old/path.rbf";
  EXPECT_EQ(resolver.RebuildItem(off, {"1", "1011", "1"}, BlockChoice::Keep, DownloadMode::Queue).soundPath, "");
  EXPECT_EQ(off.soundPath, "");
  EXPECT_EQ(sink.released, 1);

  CData_Song unknown("77777");
  EXPECT_EQ(resolver.RebuildItem(unknown, {"1", "1011", "1"}, BlockChoice::Keep, DownloadMode::Queue).soundPath, "");

  CData_Song nowhere("10001");
  // Chord 9 of this variation has no blocks, so the item is switched off rather than left on a
  // block from another chord.
  resolver.RebuildItem(nowhere, {"1", "1011", "9"}, BlockChoice::Keep, DownloadMode::Queue);
  EXPECT_EQ(nowhere.blockId, "0") << "a cell without blocks switches the item off";
  // None of the three cases queued a download.
  EXPECT_TRUE(sink.queued.empty());

  CData_NormalTrack track("1", 0, "1000", "0", "0", "1");
  CData_Song viaModel("10003");
  // The cell list and candidates are filled by hand, then ResolveSound runs through the resolver
  // with the track.
  viaModel.cellList = BlockQueries(*catalog_).CellBlockList("1", "1011", "1");
  ParseCandidates(viaModel);
  viaModel.ResolveSound(resolver, track);
  EXPECT_EQ(viaModel.soundPath, SoundPathOfBase("10003S_ef"));
}

TEST_F(BlockQueriesTest, EffectItemsTakeNameLengthAndTheirOwnName) {
  Open(false);
  RecordingSink sink;
  ContentItemResolver resolver(*catalog_, &sink);
  CData_EffectSong effect("111");
  CData_NormalTrack track("10", 1, "1000", "0", "0", "1");
  // The effect track uses E, so the path is the one listed above for "111E_ef". Name and length
  // come from the effect block row, with length text "2.5" read as a number.
  effect.ResolveSound(resolver, track);
  EXPECT_EQ(effect.soundPath, "120/752/04367c32a8b2a6d898b9b23a99012b9b.rbf");
  EXPECT_EQ(effect.displayName, "Shower");
  EXPECT_DOUBLE_EQ(effect.length, 2.5);
  EXPECT_EQ(sink.queued.size(), 1u);
}

}  // namespace
}  // namespace content
