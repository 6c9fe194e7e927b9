// The Device output against a real sound server: a private PulseAudio
// daemon with a null sink. A sink or a server that goes away stops playback
// cleanly, is reported once, and is found again on the next play.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "PlaybackRig.h"
#include "PulseServer.h"
#include "platform/Process.h"

// The sound server's client library and ALSA's plugins keep state for the
// life of the process and are unloaded before the leak check; whole stacks
// are needed to see whose the blocks are.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libasound.so\nleak:libpulse.so\nleak:libpulsecommon\nleak:libportaudio.so\nleak:snd_\n";
}

namespace engine::testing {
namespace {

using namespace std::chrono_literals;
constexpr const char* kDeviceOutput = "SoundOutput=device\r\n";

testing_support::PulseServer* g_server = nullptr;

class PulseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_server = new testing_support::PulseServer();
    // As the program does at start-up; every thread made later inherits it.
    setpriority(PRIO_PROCESS, 0, -10);
  }
  void TearDown() override {
    delete g_server;
    g_server = nullptr;
  }
};
[[maybe_unused]] const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (g_server == nullptr || !g_server->Running())
      GTEST_SKIP() << "no private sound server: " << (g_server ? g_server->Why() : "not started");
  }
  void PlayFor(PlaybackRig& song, std::chrono::milliseconds duration) {
    song.Engine().Transport().Play();
    song.rig.loop.RunUntil([] { return false; }, duration);
  }
  void StopNow(PlaybackRig& song) {
    song.Engine().Transport().SetStopSettleMs(10);
    song.Engine().Transport().Stop();
    song.rig.loop.RunUntil([] { return false; }, 200ms);  // the end of play
  }
  static bool OnDevice(PlaybackRig& song) {
    return song.Engine().SoundOutput() == sound::OutputType::Device && song.Engine().SoundSystem() != nullptr &&
           !song.Engine().SoundSystem()->onNoSoundFallback();
  }
  size_t Shown(PlaybackRig& song, const std::string& code) {
    size_t count = 0;
    for (const auto& [type, text] : song.rig.presenter.shown) count += text.find(code) != std::string::npos;
    return count;
  }

  testing_support::TempDir dir;
};

TEST_F(DeviceTest, TheSinkRemovedWhilePlayingStopsOnceAndTheNextPlayFindsItAgain) {
  PlaybackRig song(3, "", kDeviceOutput);
  ASSERT_TRUE(OnDevice(song)) << song.Engine().SoundError();
  const int track = song.AddTrack("1");
  song.Load(track, 0, soundtest::Sine(440, 3.0, 0.3f));
  song.Engine().Transport().SetStopSettleMs(10);
  PlayFor(song, 300ms);

  ASSERT_TRUE(g_server->RemoveSink());
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 3s)) << "playback stops";
  EXPECT_FALSE(song.Engine().playing);
  EXPECT_TRUE(song.Engine().SoundSystem()->onNoSoundFallback());
  EXPECT_EQ(Shown(song, "1013"), 1u) << "said once";
  EXPECT_EQ(song.Engine().Song().tracks.size(), 1u) << "the song stays";

  // Without the sink the song plays on, silently, and nothing is said again.
  const int before = song.Engine().Sync().SongPosition();
  PlayFor(song, 300ms);
  // A loaded machine may pace the no-sound output slower than the wall clock.
  EXPECT_TRUE(song.rig.loop.RunUntil([&] { return song.Engine().Sync().SongPosition() > before + 200; }, 5s))
      << "the clock runs on the no-sound output";
  StopNow(song);
  EXPECT_EQ(Shown(song, "1013"), 1u);

  ASSERT_TRUE(g_server->AddSink());
  const std::uint64_t mixed = song.Engine().SoundSystem()->BlocksMixed();
  song.Engine().Transport().Play();
  EXPECT_TRUE(OnDevice(song)) << "the next play opens the sink again";
  EXPECT_TRUE(song.rig.loop.RunUntil([&] { return song.Engine().SoundSystem()->BlocksMixed() > mixed + 30; }, 3s))
      << "the sink takes the mix";
  StopNow(song);
}

TEST_F(DeviceTest, AServerRestartedIsFoundByTheNextPlay) {
  PlaybackRig song(3, "", kDeviceOutput);
  ASSERT_TRUE(OnDevice(song)) << song.Engine().SoundError();
  const int track = song.AddTrack("1");
  song.Load(track, 0, soundtest::Sine(440, 3.0, 0.3f));
  PlayFor(song, 300ms);
  g_server->Stop();
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 3s));
  EXPECT_EQ(Shown(song, "1013"), 1u);
  ASSERT_TRUE(g_server->Start()) << g_server->Why();
  PlayFor(song, 300ms);
  EXPECT_TRUE(OnDevice(song));
  EXPECT_TRUE(song.Engine().playing);
  StopNow(song);
}

}  // namespace
}  // namespace engine::testing
