#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/BlockPlayback.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"

namespace engine::testing {
namespace {

// Two valid instrument tracks (the second soloed), one with a variation the
// content library does not know, an effect track with one item, the lyrics
// and a record track without a take.
constexpr const char* kSong =
    "[GENERAL]\r\nfile_version=970\r\nuserid=tester\r\ntitle=Loaded\r\nstyleid=3\r\nmastervolume=800\r\n"
    "tempoid=2\r\nkeyid=2\r\n"
    "[CODE]\r\ncodeid1=1\r\ncodetext1=C\r\ncodetype1=\r\ncodeid2=1\r\ncodetext2=C\r\ncodetype2=\r\n"
    "codeid3=2\r\ncodetext3=Dm\r\ncodetype3=\r\n"
    "[TRACK1]\r\ntrackid=1\r\ntrackvariationid=101\r\nvolume=800\r\npan=0\r\nmastervolume=1000\r\nmute=1\r\n"
    "solo=0\r\ntoneid=1011\r\ntrackfxid=-1\r\nsongids=10001,10003,10011\r\nsongmastervolume=1000,1000,1000\r\n"
    "songvolume=500,1000,1000\r\n"
    "[TRACK2]\r\ntrackid=1\r\ntrackvariationid=999\r\ntoneid=1011\r\nsongids=10001\r\n"
    "[TRACK3]\r\ntrackid=2\r\ntrackvariationid=201\r\ntoneid=2011\r\nsolo=1\r\nsongids=20001,0\r\n"
    "[EFFECTTRACK0]\r\nvolume=1000\r\nmute=0\r\nsolo=0\r\ntrackfxid=0\r\ntrackname=\r\nid1=111\r\npos1=1.5\r\n"
    "effectitemvolume1=700\r\n"
    "[GASATRACK1]\r\ntrackid=15\r\ntrackname=Words\r\ngasa=la\\nla\r\n"
    "[RECORDTRACK1]\r\nvolume=900\r\nmute=0\r\nsolo=0\r\nmono=1\r\ntrackname=Voice\r\ntrackfxid=0\r\n";

TEST(SongLoadingTest, ASongTextBecomesTracksWithResolvedBlocksInTheCore) {
  EngineRig rig;
  auto engine = rig.MakeEngine();
  ASSERT_EQ(engine->LoadSongText(kSong), song::SongLoadStatus::Loaded);
  const auto& tracks = engine->Song().tracks;
  std::vector<std::string> ids;
  for (const auto& track : tracks) ids.push_back(track->TrackId());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "10", "14", "15"})) << "the unknown variation is skipped";
  EXPECT_EQ(engine->Song().header.style.name, "팝") << "the style list of the song's tempo names its style";

  const CData_Track& piano = *tracks[0];
  ASSERT_EQ(piano.Items().size(), 3u);
  EXPECT_FLOAT_EQ(piano.Items()[0]->gain, 0.4f);
  EXPECT_EQ(piano.Items()[0]->pan, 0);
  EXPECT_EQ(piano.Items()[1]->position, engine->Timeline().PartLengthMs() - 2 * engine->Timeline().BarLengthMs() / 4);
  for (const auto& item : piano.Items()) {
    EXPECT_FALSE(item->soundPath.empty());
    ASSERT_NE(BlockPlayback::Of(*item), nullptr);
  }
  // Solo is applied once every track is in: the soloed bass plays, the piano
  // (muted in the file anyway) stays muted and keeps its saved mute.
  EXPECT_TRUE(tracks[1]->solo);
  EXPECT_TRUE(piano.mute);
  EXPECT_TRUE(piano.muteCopy);
  EXPECT_EQ(tracks[1]->Items().size(), 3u) << "one block per part";
  EXPECT_EQ(tracks[1]->Items()[2]->blockId, "0");

  const CData_Track& effect = *tracks[2];
  ASSERT_EQ(effect.Items().size(), 1u);
  EXPECT_EQ(effect.Items()[0]->position, 1500);
  EXPECT_EQ(effect.Items()[0]->volume, 700);
  EXPECT_FALSE(effect.Items()[0]->soundPath.empty());
  EXPECT_FALSE(effect.trackName.empty()) << "an empty name takes the default";
  EXPECT_EQ(engine->RecordTrackIndex(), 3);
  EXPECT_EQ(dynamic_cast<const CData_GasaTrack&>(*tracks[4]).lyrics, "la\r\nla");

  EXPECT_EQ(engine->SongMasterVolume(), 800);
  EXPECT_EQ(engine->Sync().Timeline().partCount, 3);
  ASSERT_FALSE(rig.pusher.Named("Flash_SetTitleText").empty());
  EXPECT_EQ(std::get<std::string>(rig.pusher.Named("Flash_SetTitleText")[0].arguments[0]), "Loaded");

  // A refused text leaves the song in hand alone.
  EXPECT_EQ(engine->LoadSongText("[GENERAL]\r\nfile_version=969\r\n"), song::SongLoadStatus::OldVersion);
  EXPECT_EQ(engine->Song().tracks.size(), 5u);
  // Another song replaces every track and frees its blocks.
  ASSERT_EQ(engine->LoadSongText(kSong), song::SongLoadStatus::Loaded);
  EXPECT_EQ(engine->Song().tracks.size(), 5u);
  EXPECT_EQ(engine->Song().parts.size(), 3u);
}

}  // namespace
}  // namespace engine::testing
