// The transport bar's commands against a real core on the no-sound output:
// a song of four 1000 ms parts (240 BPM, 4/4, one bar per part) is played,
// paused, sent back to its start and stopped through the command object.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CommandTestRig.h"

namespace bridge_test {
namespace {

using namespace std::chrono_literals;
using Pushes = std::vector<std::vector<std::string>>;

class TransportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& style = t_.core->Song().header.style;
    style.bpm = 240;
    style.beatsPerBar = "4";
    style.barsPerPart = "1";
    for (int i = 0; i < 4; ++i) t_.core->Song().AppendPart("1", "C", "");
    t_.core->Timeline().UpdateTimeline();
    t_.core->Transport().SetStopSettleMs(10);
    t_.rig.pusher.Clear();
  }

  int Position() { return t_.core->Sync().SongPosition(); }
  bool WaitForPush(const std::string& function, size_t count) {
    return t_.rig.loop.RunUntil([&] { return t_.Pushed(function).size() >= count; }, 5s);
  }

  CommandTestRig t_;
};

TEST_F(TransportCommandsTest, PlayPausePrevAndStopMoveThePositionAndReportIt) {
  EXPECT_EQ(t_.Request("App_MusicPlay"), "<none>");
  EXPECT_TRUE(t_.core->playing);
  ASSERT_FALSE(t_.Pushed("Flash_SetCurrentPos").empty()) << "play reports where it starts";
  // A loaded machine may pace the no-sound output slower than the wall clock.
  for (int i = 0; i < 500 && Position() <= 100; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GT(Position(), 100) << "the clock runs while playing";

  // A second play while playing does not restart the song.
  const int before = Position();
  t_.Request("App_MusicPlay");
  EXPECT_GE(Position(), before);

  EXPECT_EQ(t_.Request("App_MusicPause"), "<none>");
  EXPECT_FALSE(t_.core->playing);
  const int paused = Position();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Position(), paused) << "the position stands while paused";

  // Back to the start while paused: position 0, reported, still paused.
  EXPECT_EQ(t_.Request("App_MusicPrev"), "<none>");
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(t_.Pushed("Flash_SetCurrentPos").back(), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_FALSE(t_.core->playing);

  // Back to the start while playing keeps playing from 0.
  t_.Request("App_MusicPlay");
  std::this_thread::sleep_for(300ms);
  t_.Request("App_MusicPrev");
  EXPECT_TRUE(t_.core->playing);
  EXPECT_LT(Position(), 200);

  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(t_.Request("App_MusicStop"), "<none>");
  EXPECT_FALSE(t_.core->playing);
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(t_.Pushed("Flash_SetCurrentPos").back(), (std::vector<std::string>{"0", "0", "0"}));
  ASSERT_TRUE(WaitForPush("Flash_MusicStop", 1)) << "the core tells the movie the play ended";
  EXPECT_TRUE(t_.Pushed("Flash_MusicPlay").empty()) << "a user's stop never repeats";
}

TEST_F(TransportCommandsTest, RepeatIsOnExactlyForOne) {
  struct Case {
    const char* argument;
    bool on;
  };
  for (const Case& c : {Case{"1", true}, Case{"2", false}, Case{"1", true}, Case{"0", false}, Case{"x", false}}) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(t_.Request("App_MusicRepeat", {c.argument}), "<none>");
    EXPECT_EQ(t_.core->repeat.load(), c.on);
    EXPECT_EQ(t_.Pushed("Flash_MusicRepeat").back(), (std::vector<std::string>{c.on ? "1" : "0"}));
  }
}

TEST_F(TransportCommandsTest, RepeatPlaysTheSongAgainAtItsEnd) {
  t_.core->Scheduler().SetTailAfterEndMs(100);
  t_.Request("App_MusicRepeat", {"1"});
  t_.core->Sync().SetSongPosition(3700);  // 300 ms before the end
  t_.Request("App_MusicPlay");
  ASSERT_TRUE(WaitForPush("Flash_MusicPlay", 1));
  EXPECT_EQ(t_.Pushed("Flash_MusicStop").size(), 1u);
  EXPECT_TRUE(t_.core->playing);
  t_.Request("App_MusicStop");
}

TEST_F(TransportCommandsTest, RecordWithoutARecordTrackStartsNothingAndEveryCommandIsTraced) {
  t_.presenter.answer = settings::kResultNo;  // no record track is added
  TraceCapture trace;
  EXPECT_EQ(t_.Request("App_MusicRecord"), "<none>");
  EXPECT_FALSE(t_.core->recording);
  EXPECT_FALSE(t_.core->playing);
  t_.Request("App_MusicRepeat", {"1"});
  t_.Request("App_MusicPause");
  std::vector<std::string> lines;
  for (const TraceEntry& entry : trace.Lines()) lines.push_back(entry.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "App_MusicRecord");
  const auto repeat = std::find(lines.begin(), lines.end(), "App_MusicRepeat");
  ASSERT_NE(repeat, lines.end());
  EXPECT_EQ(*(repeat + 1), "반복 ==> 1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "App_MusicPause"), lines.end());
}

}  // namespace
}  // namespace bridge_test
