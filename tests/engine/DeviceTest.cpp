// The Device output and the record input against a real sound server: a
// private PulseAudio daemon with a null sink, captured from its monitor.
// Playback heard at the sink has the song's onsets where the WAV writer has
// them, without dropouts while another process burns a core; a sink or a
// server that goes away stops playback cleanly, is reported once, and is
// found again on the next play; a take recorded from the monitor keeps what
// it has when the sink goes away mid-take.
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
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"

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
constexpr double kFramesPerMs = 44.1;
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

// A 100 ms burst, then silence: a clear onset.
soundtest::Signal Burst(double frequency) {
  soundtest::Signal signal = soundtest::Sine(frequency, 0.1, 0.5f);
  const soundtest::Signal rest = soundtest::Silence(0.3);
  signal.samples.insert(signal.samples.end(), rest.samples.begin(), rest.samples.end());
  return signal;
}

// Two tracks: bursts at 0, 1000 and 2000 ms, and one with a lead-in at 1750.
void LoadSong(PlaybackRig& song) {
  const int a = song.AddTrack("1");
  const int b = song.AddTrack("2");
  song.Load(a, 0, Burst(880));
  song.Load(a, 1, Burst(880));
  song.Load(b, 2, Burst(660), 1);
  song.Load(a, 2, Burst(880));
}

// Onsets (frames) of the bursts, each at least 150 ms after the last.
std::vector<long> Onsets(const soundtest::Heard& heard, size_t count) {
  std::vector<long> onsets;
  long from = 0;
  while (onsets.size() < count) {
    const long onset = heard.FirstAbove(0.05f, static_cast<size_t>(from));
    if (onset < 0) break;
    onsets.push_back(onset);
    from = onset + static_cast<long>(150 * kFramesPerMs);
  }
  return onsets;
}

// A second process that burns one core until it is ended.
class CoreBurner {
 public:
  CoreBurner() {
    pid_ = fork();
    if (pid_ == 0) {
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
  }
  ~CoreBurner() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// What the sink plays, recorded from its monitor by the server's own tool.
class MonitorCapture {
 public:
  MonitorCapture(std::string path, double seconds) : path_(std::move(path)) {
    thread_ = std::thread([this, seconds] {
      (void)platform::RunProcess({"timeout", "-s", "INT", std::to_string(seconds), "parecord", "--latency-msec=10",
                                  "--file-format=wav", "--device=riffbox_test.monitor", "--rate=44100",
                                  "--channels=2", "--format=s16le", path_},
                                 platform::ProcessOutput::Capture);
    });
    // Recording before anything plays.
    for (int attempt = 0; attempt < 300 && !Flowing(); ++attempt) std::this_thread::sleep_for(10ms);
  }
  bool Flowing() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    return !error && size > 44 + 4 * 4410;
  }
  soundtest::Heard Finish() {
    thread_.join();
    return soundtest::ReadWav(path_);
  }

 private:
  std::string path_;
  std::thread thread_;
};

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

// One play through the sink with a core burnt, judged against the WAV
// capture's onsets: "" when clean, else what went wrong.
std::string PlayThroughTheSink(const std::vector<long>& reference, const std::string& capturePath) {
  PlaybackRig song(3, "", kDeviceOutput);
  if (song.Engine().SoundOutput() != sound::OutputType::Device || song.Engine().SoundSystem() == nullptr)
    return "not on the device: " + song.Engine().SoundError();
  LoadSong(song);
  MonitorCapture capture(capturePath, 6.0);
  if (!capture.Flowing()) return "the monitor does not record";
  std::ostringstream problems;
  {
    CoreBurner burner;
    song.Engine().Transport().Play();
    song.rig.loop.RunUntil([] { return false; }, 2500ms);
    const std::uint64_t deviceUnderruns = song.Engine().SoundSystem()->DeviceUnderrunCount();
    const std::uint64_t mixUnderruns = song.Engine().SoundSystem()->UnderrunCount();
    if (deviceUnderruns != 0) problems << deviceUnderruns << " blocks played before the mixer had them; ";
    if (mixUnderruns != 0) problems << mixUnderruns << " blocks mixed before their streams were decoded; ";
    song.Engine().Transport().SetStopSettleMs(10);
    song.Engine().Transport().Stop();
  }
  const soundtest::Heard heard = capture.Finish();
  const std::vector<long> onsets = Onsets(heard, 4);
  if (onsets.size() != 4) {
    problems << onsets.size() << " of 4 bursts heard in " << heard.Frames() << " frames";
    return problems.str();
  }
  for (size_t i = 1; i < 4; ++i) {
    const double heardMs = (onsets[i] - onsets[0]) / kFramesPerMs;
    const double expectedMs = (reference[i] - reference[0]) / kFramesPerMs;
    if (std::abs(heardMs - expectedMs) > 10.0)
      problems << "burst " << i << " at " << heardMs << " ms, the WAV capture has it at " << expectedMs << " ms; ";
  }
  // No dropouts: every 5 ms of every burst carries the tone.
  const size_t window = static_cast<size_t>(5 * kFramesPerMs);
  for (size_t i = 0; i < 4; ++i)
    for (size_t at = static_cast<size_t>(onsets[i]) + window; at + window < static_cast<size_t>(onsets[i]) + 90 * 44;
         at += window)
      if (std::max(heard.Rms(0, at, window), heard.Rms(1, at, window)) < 0.1)
        problems << "a gap in burst " << i << " at frame " << at << "; ";
  return problems.str();
}

// Real time on a shared machine: a play may meet a stall that is no fault of
// ours (another test's burst of work, the hypervisor). A fault of the device
// path shows in every play; a stall rarely twice in three.
TEST_F(DeviceTest, TheSinkHearsTheSongWhereTheWavCaptureHasItWithoutDropoutsUnderLoad) {
  std::vector<long> reference;
  {
    const std::string path = dir.File("reference.wav");
    PlaybackRig song(3, path);
    LoadSong(song);
    PlayFor(song, 2400ms);
    StopNow(song);
    song.engine.reset();
    reference = Onsets(soundtest::ReadWav(path), 4);
    ASSERT_EQ(reference.size(), 4u);
  }
  std::string attempts;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const std::string problems = PlayThroughTheSink(reference, dir.File("monitor" + std::to_string(attempt) + ".wav"));
    if (problems.empty()) {
      RecordProperty("clean_play_attempt", attempt);
      return;
    }
    attempts += "play " + std::to_string(attempt) + ": " + problems + "\n";
  }
  ADD_FAILURE() << "no clean play through the sink in three:\n" << attempts;
}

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
  EXPECT_GT(song.Engine().Sync().SongPosition(), before + 200) << "the clock runs on the no-sound output";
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

class DeviceRecordingTest : public DeviceTest {
 protected:
  void Record(PlaybackRig& song, std::chrono::milliseconds duration) {
    song.Engine().Recorder().StartRecording();
    ASSERT_TRUE(song.Engine().recording);
    ASSERT_TRUE(song.WaitForPush("Flash_SetRecordStartPos", 1, 3s));
    song.rig.loop.RunUntil([] { return false; }, duration);
    StopNow(song);
    ASSERT_FALSE(song.Engine().recording);
  }
  const CData_RecordSong* Take(PlaybackRig& song, int track) {
    const auto& items = song.Engine().Song().tracks[static_cast<size_t>(track)]->Items();
    return items.empty() ? nullptr : dynamic_cast<const CData_RecordSong*>(items.front().get());
  }
};

TEST_F(DeviceRecordingTest, TheSinkRemovedMidTakeKeepsWhatWasRecorded) {
  PlaybackRig song(3, "", kDeviceOutput);
  ASSERT_TRUE(OnDevice(song)) << song.Engine().SoundError();
  LoadSong(song);
  const int recordTrack = song.AddTrack(std::string(song::kRecordTrackId));
  song.Engine().Recorder().StartRecording();
  ASSERT_TRUE(song.WaitForPush("Flash_SetRecordStartPos", 1, 3s));
  song.rig.loop.RunUntil([] { return false; }, 1200ms);
  ASSERT_TRUE(g_server->RemoveSink());
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 3s));
  song.rig.loop.RunUntil([] { return false; }, 200ms);
  EXPECT_FALSE(song.Engine().recording);
  const CData_RecordSong* take = Take(song, recordTrack);
  ASSERT_NE(take, nullptr) << "the take so far is kept";
  EXPECT_GT(take->length, 800.0);
  EXPECT_LT(take->length, 2000.0);
  EXPECT_GE(Shown(song, "1013") + Shown(song, "1014"), 1u);
  ASSERT_TRUE(g_server->AddSink());
}

}  // namespace
}  // namespace engine::testing
