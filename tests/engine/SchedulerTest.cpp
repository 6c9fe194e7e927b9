// The scheduler's ticks driven by hand (the test thread plays the sync
// thread and sets the song position), the end handling, the position
// report, and the transport against the real sync thread and clock.
#include <gtest/gtest.h>

#include <thread>

#include "PlaybackRig.h"
#include "engine/PlaybackScheduler.h"
#include "engine/PlaybackTransport.h"
#include "sound/ChannelGroup.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;

soundtest::Signal Tone(double seconds) { return soundtest::Sine(440, seconds, 0.3f); }

class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() : song(4) { track = song.AddTrack(); }
  PlaybackScheduler& scheduler() { return song.Engine().Scheduler(); }
  CMainSyncThread& sync() { return song.Engine().Sync(); }
  void TickAt(int last, int position, TickMode mode = TickMode::Normal) {
    sync().SetRunning(true);
    scheduler().SetLastTickPosition(last);
    sync().SetSongPosition(position);
    scheduler().Tick(mode);
  }
  float MasterGain() {
    float volume = -1;
    song.Engine().MasterGroup()->getVolume(&volume);
    return volume;
  }

  PlaybackRig song;
  int track = 0;
};

TEST_F(SchedulerTest, ANormalTickStartsBlocksWhoseStartItCrossed) {
  BlockPlayback& onPosition = song.Load(track, 1, Tone(0.5));  // starts at 1000
  int other = song.AddTrack("2");
  BlockPlayback& onLastTick = song.Load(other, 1, Tone(0.5), 2);  // 1000 - 2 x 1000 / 4 = 500
  TickAt(500, 1000);
  EXPECT_FALSE(song.Paused(onPosition)) << "start == position starts";
  EXPECT_TRUE(song.Paused(onLastTick)) << "start == last tick position started on the previous tick";
  EXPECT_EQ(scheduler().LastStartedCount(), 1u);
  EXPECT_EQ(scheduler().LastTickPosition(), 1000);

  // A position behind the last tick is no normal tick at all.
  BlockPlayback& later = song.Load(track, 2, Tone(0.5));
  TickAt(2500, 2000);
  EXPECT_TRUE(song.Paused(later));
  // Not running: nothing happens.
  sync().SetRunning(false);
  scheduler().SetLastTickPosition(1990);
  sync().SetSongPosition(2000);
  scheduler().Tick(TickMode::Normal);
  EXPECT_TRUE(song.Paused(later));
}

TEST_F(SchedulerTest, PositioningEntersBlocksAtTheirOffsetUnlessLessThanASecondIsLeft) {
  BlockPlayback& block = song.Load(track, 0, Tone(4.0));
  TickAt(0, 3000, TickMode::Positioning);
  EXPECT_FALSE(song.Paused(block)) << "3 s into a 4 s block";
  EXPECT_TRUE(song.rig.loop.RunUntil([&] { return !song.rig.pusher.Named("Flash_SpectrumStart").empty(); }, 2s));

  song.Engine().Players().RearmBlock(block);
  TickAt(0, 3500, TickMode::Positioning);
  EXPECT_TRUE(song.Paused(block)) << "3.5 s into it: dropped";
}

TEST_F(SchedulerTest, PositioningWaitsForABlockThatIsStillLoading) {
  BlockPlayback& block = song.Block(track, 0);
  block.SetLoadState(services::SoundLoadState::Requested);
  scheduler().SetLoadWait(5ms, 200);
  std::thread loader([&] {
    std::this_thread::sleep_for(50ms);
    song.Load(track, 0, Tone(2.0));
  });
  TickAt(0, 100, TickMode::Positioning);
  loader.join();
  EXPECT_FALSE(song.Paused(block));

  // One that never finishes loading is given up after the last attempt.
  BlockPlayback& stuck = song.Block(track, 1);
  stuck.SetLoadState(services::SoundLoadState::Requested);
  scheduler().SetLoadWait(1ms, 3);
  TickAt(0, 1100, TickMode::Positioning);
  EXPECT_EQ(scheduler().LastStartedCount(), 0u);
}

TEST_F(SchedulerTest, APauseOrAnEditDuringTheLoadingWaitLeavesNothingSounding) {
  // A pause that lands while the tick sleeps on a loading block: the block
  // finishes loading, but the tick must not start it, nor the ready one, nor
  // the armed recording.
  // The scan runs from the last track up, so the loading block (first
  // track) is the last one the tick waits for.
  BlockPlayback& loading = song.Block(track, 0);
  loading.SetLoadState(services::SoundLoadState::Requested);
  const int other = song.AddTrack("2");
  BlockPlayback& ready = song.Load(other, 0, Tone(4.0));
  bool hookCalled = false;
  scheduler().SetPositionedHook([&](int) { hookCalled = true; });
  scheduler().SetLoadWait(20ms, 200);
  std::thread pauser([&] {
    std::this_thread::sleep_for(50ms);
    song.Load(track, 0, Tone(4.0));
    scheduler().PauseSync();
  });
  TickAt(0, 100, TickMode::Positioning);
  pauser.join();
  EXPECT_FALSE(sync().Running());
  EXPECT_TRUE(song.Paused(ready));
  EXPECT_TRUE(song.Paused(loading));
  EXPECT_FALSE(hookCalled);
  scheduler().SetPositionedHook(nullptr);

  // Tracks deleted while the tick waits: their freed blocks must not be
  // touched (ASan reports a use after free); the rest starts.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int doomed = song.AddTrack("3");
    song.Load(doomed, 0, Tone(4.0));
    const int slow = song.AddTrack("4");
    BlockPlayback& late = song.Block(slow, 0);
    late.SetLoadState(services::SoundLoadState::Requested);
    scheduler().SetLoadWait(1ms, 5000);  // the editor encodes a tone first
    std::thread editor([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
      song.Load(slow, 0, Tone(4.0));
      EXPECT_TRUE(song.Engine().Timeline().DeleteTrack(doomed));
    });
    TickAt(0, 100, TickMode::Positioning);
    editor.join();
    EXPECT_FALSE(song.Paused(late));
    scheduler().PauseSync();
    // The doomed track went first, so the slow one moved up by one.
    ASSERT_TRUE(song.Engine().Timeline().DeleteTrack(slow - 1));
  }
}

TEST_F(SchedulerTest, TheEndFadesLinearlyThenStopsAfterTheTail) {
  // Song end 4000 ms; fade-out 2 bars = 2000 ms; master volume 800 x user 500.
  song.Engine().Song().header.SetFadeOutBars(2);
  song.Engine().Mixer().SetMasterVolume(800);
  song.Engine().Mixer().SetUserMasterVolume(500);
  struct Case {
    int position;
    float gain;
  } cases[] = {{1000, 0.4f}, {2000, 0.4f}, {3000, 0.2f}, {3500, 0.1f}, {4000, 0.0f}, {9000, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    song.Engine().ApplyMasterGain();
    TickAt(c.position - 10, c.position);
    scheduler().OnTimer();
    EXPECT_NEAR(MasterGain(), c.gain, 1e-4);
    EXPECT_TRUE(sync().Running());
  }
  EXPECT_EQ(scheduler().FadeLevel(), 0);
  TickAt(14000, 14000);
  scheduler().OnTimer();
  EXPECT_TRUE(sync().Running()) << "exactly 10 s past the end still plays";
  TickAt(14000, 14010);
  scheduler().OnTimer();
  EXPECT_FALSE(sync().Running());
  EXPECT_NEAR(MasterGain(), 0.4f, 1e-4) << "the master gain comes back when playback ends";
  EXPECT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 2s));
}

TEST(PositionReportTest, PartAndOffsetFollowThePositionUntilTheSongEnd) {
  struct Case {
    int position;
    PositionReport report;
  } cases[] = {{0, {0, 0, 0}},         {8500, {8500, 1, 500}},   {80000, {80000, 10, 0}},
               {80010, {80000, 9, 0}}, {-1000, {-1000, 0, -1000}}};
  for (const Case& c : cases) EXPECT_EQ(ReportFor(c.position, 80000, 8000), c.report) << c.position;
  EXPECT_EQ(ReportFor(500, 0, 0), (PositionReport{500, 0, 0})) << "a song without parts";
}

class TransportTest : public SchedulerTest {
 protected:
  PlaybackTransport& transport() { return song.Engine().Transport(); }
};

TEST_F(TransportTest, APickupStartsBeforeBarOneAndPauseKeepsThePosition) {
  song.Load(track, 0, Tone(1.0), 2);  // a lead-in of 2 quarter bars
  transport().Play();
  const auto first = song.rig.pusher.Named("Flash_SetCurrentPos");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0].arguments, (std::vector<FlashArg>{-500, 0, -500}));
  std::this_thread::sleep_for(700ms);
  transport().Pause();
  const int paused = sync().SongPosition();
  EXPECT_GT(paused, 10) << "past the lead-in";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sync().SongPosition(), paused) << "the clock stands while paused";
  EXPECT_FALSE(song.Engine().playing);
  transport().Play();
  EXPECT_EQ(song.rig.pusher.Named("Flash_SetCurrentPos").back().arguments[0], FlashArg(paused))
      << "play resumes where it paused (no pickup past the start)";
  transport().Pause();
  // The clock may have run a block between the play and the pause.
  const int pausedAgain = sync().SongPosition();

  // A seek while recording is ignored; otherwise it moves and reports.
  song.Engine().recording = true;
  transport().Seek(2.5);
  EXPECT_EQ(sync().SongPosition(), pausedAgain);
  song.Engine().recording = false;
  transport().Seek(2.5);
  EXPECT_EQ(sync().SongPosition(), 2500);
  EXPECT_EQ(song.rig.pusher.Named("Flash_SetCurrentPos").back().arguments,
            (std::vector<FlashArg>{2500, 2, 500}));
}

TEST_F(TransportTest, TheEndStopsOrRepeatsAndStopReportsZero) {
  scheduler().SetTailAfterEndMs(100);
  sync().SetSongPosition(3700);  // 300 ms before the end of 4 parts
  transport().SetRepeat(true);
  EXPECT_EQ(song.rig.pusher.Named("Flash_MusicRepeat").back().arguments, (std::vector<FlashArg>{1}));
  transport().Play();
  ASSERT_TRUE(song.WaitForPush("Flash_MusicPlay", 1, 5s));
  EXPECT_EQ(song.rig.pusher.Named("Flash_MusicStop").size(), 1u);
  EXPECT_TRUE(song.Engine().playing) << "repeat plays again from the start";

  transport().SetStopSettleMs(10);
  transport().Stop();
  EXPECT_EQ(sync().SongPosition(), 0);
  EXPECT_EQ(song.rig.pusher.Named("Flash_SetCurrentPos").back().arguments, (std::vector<FlashArg>{0, 0, 0}));
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 2, 5s));
  EXPECT_EQ(song.rig.pusher.Named("Flash_MusicPlay").size(), 1u) << "a user's stop does not repeat";
  EXPECT_FALSE(song.Engine().stoppedByUser);
}

}  // namespace
}  // namespace engine::testing
