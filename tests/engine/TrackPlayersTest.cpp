/*
 * Tests TrackPlayers on an engine built by the test rig. TrackPlayers attaches a BlockPlayback to
 * each song item and loads sound bytes into a paused channel. It applies track volume, pan, mute
 * and effect presets to the live channels, and shares one buffer between identical packages. It
 * loads record takes from disk and plays a block on a separate render system. Each test gets a
 * fresh engine and one normal track with track volume 800, and every block is added to that track.
 * The track's volume is therefore part of every channel volume checked here.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineTestSupport.h"
#include "engine/BlockPlayback.h"
#include "engine/TrackPlayers.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "sound/System.h"

namespace engine::testing {
namespace {

class TrackPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = rig_.MakeEngine();
    ASSERT_TRUE(engine_->SoundReady());
    // The players keep a pointer to presets_, so a test that assigns presets_ after SetUp changes
    // what SetTrackEffect finds.
    players().SetTrackPresets(&presets_);
    track_ = std::make_unique<CData_NormalTrack>("3", 0, "800", "0", "0", "1");
  }
  TrackPlayers& players() { return engine_->Players(); }
  // The defaults are full item volume and pan 63, which lands just left of centre, as the pan
  // check below shows.
  BlockPlayback& AddBlock(int volume = 1000, int pan = 63) {
    auto item = std::make_unique<CData_Song>("5");
    item->volume = volume;
    item->pan = pan;
    item->soundPath = "12/345/abc.rbf";
    CData_Song& added = track_->AddItem(std::move(item));
    // Attach binds a playback to the item just added and to the track, so later track calls reach
    // this block.
    return players().Attach(added, *track_);
  }
  // Each call makes a new shared string. Any buffer sharing seen in the tests therefore comes from
  // equal content, not from the same pointer.
  std::shared_ptr<const std::string> Wav() { return std::make_shared<const std::string>(WavBytes(44100)); }

  EngineRig rig_;
  std::unique_ptr<CEngineMain> engine_;
  std::vector<CFxEffect> presets_;
  std::unique_ptr<CData_Track> track_;
};

TEST_F(TrackPlayersTest, ALoadedBlockWaitsPausedWithItsGainPanAndMute) {
  BlockPlayback& block = AddBlock(500, 0);
  players().LoadBlock(block, Wav());
  ASSERT_TRUE(block.IsReady());
  ASSERT_NE(block.channel, nullptr);
  bool paused = false;
  float volume = 0;
  float pan = 0;
  block.channel->getPaused(&paused);
  block.channel->getVolume(&volume);
  block.channel->getPan(&pan);
  EXPECT_TRUE(paused);
  // Pan 0 maps to the full left, -1.0; the check below shows that 127 maps to the full right, 1.0.
  EXPECT_FLOAT_EQ(volume, 0.4f);  // 500/1000 x 1000/1000 x track 800/1000
  EXPECT_FLOAT_EQ(pan, -1.0f);
  EXPECT_FLOAT_EQ(ChannelPan(127), 1.0f);
  EXPECT_NEAR(ChannelPan(63), -0.008f, 0.001f);  // not quite centre

  // Volume and mute reach the live channel at once.
  players().SetTrackVolume(*track_, 400);
  block.channel->getVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 0.2f);
  players().SetTrackMute(*track_, true);
  bool mute = false;
  block.channel->getMute(&mute);
  EXPECT_TRUE(mute);

  // KeepState::No takes the block back to state 0 and drops both its channel and its sound.
  players().FreeBlock(block, KeepState::No);
  EXPECT_EQ(block.State(), 0);
  EXPECT_EQ(block.channel, nullptr);
  EXPECT_EQ(block.sound, nullptr);
}

// Each SetTrackEffect call replaces the whole chain, so a preset that yields nothing clears the
// unit left by the one before. Preset 3 has one echo unit and yields 1. Preset 4 lists three
// entries and still yields a single unit. Preset 20 yields none. Preset 5 yields none even though
// it also lists a type-1 entry, because its first entry has an unknown type. Ids 0 and -1 yield
// none, and so does 7, which is not in the table.
TEST_F(TrackPlayersTest, EffectChainsFollowThePresetIdRules) {
  presets_ = {{3, "echo", {{3, {200, 0.3f}}}},
              {4, "too many values", {{1, {1000}}, {8, {0.5f, 1, 2}}, {2, {500}}}},
              {20, "beyond the range", {{1, {1000}}}},
              {5, "unknown type", {{99, {}}, {1, {1000}}}}};
  struct Case {
    int presetId;
    size_t units;
  } cases[] = {{3, 1}, {4, 1}, {20, 0}, {0, 0}, {-1, 0}, {5, 0}, {7, 0}};
  BlockPlayback& block = AddBlock();
  players().LoadBlock(block, Wav());
  for (const Case& c : cases) {
    players().SetTrackEffect(*track_, c.presetId);
    EXPECT_EQ(block.effects.size(), c.units) << "preset " << c.presetId;
  }
  // The echo's first listed value, 200, becomes parameter 0 of the unit.
  players().SetTrackEffect(*track_, 3);
  ASSERT_EQ(block.effects.size(), 1u);
  float delay = 0;
  block.effects[0]->getParameter(0, &delay);
  EXPECT_FLOAT_EQ(delay, 200);
}

// HandOverSoundBytes alone makes a block ready, with no LoadBlock call. Two blocks given
// byte-equal packages end up on one buffer, and the players count one shared buffer.
TEST_F(TrackPlayersTest, IdenticalPackagesShareOneBufferAndReArmingKeepsTheBlockReady) {
  BlockPlayback& first = AddBlock();
  BlockPlayback& second = AddBlock();
  first.HandOverSoundBytes(Wav());
  second.HandOverSoundBytes(Wav());
  ASSERT_TRUE(first.IsReady() && second.IsReady());
  EXPECT_EQ(first.bytes.get(), second.bytes.get());
  EXPECT_EQ(players().SharedByteBuffers(), 1u);

  sound::Channel* channel = first.channel;
  // Re-arming reuses the existing channel object and leaves it paused, so the block stays ready.
  players().RearmBlock(first);
  EXPECT_TRUE(first.IsReady());
  EXPECT_EQ(first.channel, channel);
  bool paused = false;
  first.channel->getPaused(&paused);
  EXPECT_TRUE(paused);
}

TEST_F(TrackPlayersTest, ATakeLoadsFromTheRecordFolderElseIsRequested) {
  auto recordTrack = std::make_unique<CData_NormalTrack>("14", 1, "1000", "0", "0", "1");
  auto take = std::make_unique<CData_RecordSong>();
  take->soundPath = "1_take.wav";
  CData_Song& item = recordTrack->AddItem(std::move(take));
  BlockPlayback& block = players().Attach(item, *recordTrack);

  // No bytes are passed and no take file exists yet, so the block is handed to the download
  // thread.
  players().LoadBlock(block, nullptr);
  EXPECT_NE(block.State(), 0) << "a missing take goes to the download thread";
  // The download request is cancelled before the take file is written, so only the file on disk
  // can make the next load succeed.
  engine_->Downloads()->CancelSound(&block);

  std::ofstream(rig_.store->RecordFolder() + "/1_take.wav", std::ios::binary) << WavBytes(4410);
  // The second load finds the take in the record folder. The block becomes ready while bytes stays
  // null, so a take read from disk does not enter the shared buffers.
  players().LoadBlock(block, nullptr);
  EXPECT_TRUE(block.IsReady());
  EXPECT_EQ(block.bytes, nullptr);
}

TEST_F(TrackPlayersTest, TheRenderFormPlaysOnTheExportSystemAndLeavesTheBlockAlone) {
  std::unique_ptr<sound::System> exportSystem;
  ASSERT_EQ(sound::System_Create(exportSystem), sound::Result::Ok);
  // Non-real-time WAV writer output: this system writes to export.wav instead of playing to a
  // device.
  exportSystem->setOutput(sound::OutputType::WavWriterNrt);
  const std::string wav = rig_.dir.File("export.wav");
  ASSERT_EQ(exportSystem->init(64, 0, wav.c_str()), sound::Result::Ok);

  BlockPlayback& block = AddBlock();
  players().LoadBlock(block, Wav());
  RenderTarget target{exportSystem.get()};
  // Passing a render target loads the block's sound again onto the export system. That channel
  // starts unpaused, while the block keeps its own ready channel on the engine's system.
  players().LoadBlock(block, nullptr, &target);
  ASSERT_NE(target.channel, nullptr);
  bool paused = true;
  target.channel->getPaused(&paused);
  EXPECT_FALSE(paused);
  EXPECT_TRUE(block.IsReady());
  EXPECT_NE(block.channel, target.channel);
  exportSystem->release();
}

}  // namespace
}  // namespace engine::testing
