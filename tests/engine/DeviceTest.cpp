// The Device output against a real sound server: a private PulseAudio
// daemon with a null sink. What the sink plays, recorded from its monitor by
// the server's own recorder, is what the WAV writer captures of the same
// song, with the blocks on their times and no dropout while another process
// burns a core; a take recorded from the monitor after the latency
// calibration lands on the grid; a sink or a server that goes away stops
// playback cleanly, is reported once, and is found again on the next play.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <thread>

#include "PlaybackRig.h"
#include "PulseServer.h"
#include "engine/LatencyCalibrator.h"
#include "engine/SongRecorder.h"
#include "platform/Process.h"
#include "song/CData_RecordSong.h"
#include "song/TrackKind.h"

extern char** environ;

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
constexpr double kFramesPerMs = 44.1;
constexpr long kBlockFrames = 441;  // one 10 ms mixer block

// A process of the test's own, ended with a signal.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() { End(SIGKILL); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ > 0; }
  void End(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// What the sink plays, as the sound server's recorder writes it: raw 16-bit
// stereo at the sink's rate.
soundtest::Heard ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  soundtest::Heard heard;
  heard.channels = 2;
  heard.sampleRate = 44100;
  heard.samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < heard.samples.size(); ++i) {
    std::int16_t value = 0;
    std::memcpy(&value, bytes.data() + 2 * i, 2);
    heard.samples[i] = static_cast<float>(value) / 32768.0f;
  }
  return heard;
}

// A 100 ms burst, then silence: a clear onset.
soundtest::Signal Burst(double frequency) {
  soundtest::Signal signal = soundtest::Sine(frequency, 0.1, 0.5f);
  const soundtest::Signal rest = soundtest::Silence(0.2);
  signal.samples.insert(signal.samples.end(), rest.samples.begin(), rest.samples.end());
  return signal;
}

// The frames where the left side first exceeds `threshold` after at least
// `quiet` ms below it.
std::vector<long> Onsets(const soundtest::Heard& heard, float threshold, double quietMs = 150) {
  std::vector<long> onsets;
  long from = 0;
  while (true) {
    const long onset = heard.FirstAbove(threshold, static_cast<size_t>(from));
    if (onset < 0) return onsets;
    onsets.push_back(onset);
    from = onset + static_cast<long>(quietMs * kFramesPerMs);
  }
}

// The normalised correlation of the left sides of two captures over
// `count` frames from `a` and `b`.
double Similarity(const soundtest::Heard& x, long a, const soundtest::Heard& y, long b, long count) {
  double xy = 0, xx = 0, yy = 0;
  for (long i = 0; i < count; ++i) {
    if (a + i < 0 || b + i < 0 || static_cast<size_t>(a + i) >= x.Frames() || static_cast<size_t>(b + i) >= y.Frames())
      return 0;
    const double p = x.At(static_cast<size_t>(a + i), 0);
    const double q = y.At(static_cast<size_t>(b + i), 0);
    xy += p * q;
    xx += p * p;
    yy += q * q;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The longest run of frames within [first, last) where the left side stays
// near zero: a dropout in a sustained tone.
long LongestSilence(const soundtest::Heard& heard, long first, long last, float level) {
  long longest = 0, run = 0;
  for (long i = std::max(first, 0L); i < last && static_cast<size_t>(i) < heard.Frames(); ++i) {
    run = std::fabs(heard.At(static_cast<size_t>(i), 0)) < level ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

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

// Three parts of 1000 ms: bursts at 0, 1000 and 2000 ms on one track, one at
// 1750 ms (a quarter-bar pickup) on another, and a quiet tone under them all
// in which a dropout shows as a gap.
void BuildSong(PlaybackRig& song) {
  const int bursts = song.AddTrack("1");
  const int pickup = song.AddTrack("2");
  const int tone = song.AddTrack("3");
  for (int part = 0; part < 3; ++part) {
    song.Load(bursts, part, Burst(880));
    song.Load(tone, part, soundtest::Sine(220, 1.0, 0.03f));
  }
  song.Load(pickup, 2, Burst(660), 1);
}
constexpr double kScheduleMs[] = {0, 1000, 1750, 2000};

// The song on the device, recorded from the sink's monitor by the server's
// recorder while a second process keeps one core busy; the WAV writer's
// capture of the same song is the reference.
TEST_F(DeviceTest, TheSinkPlaysTheSongAsTheWavWriterHearsItWithoutDropoutsUnderLoad) {
  const std::string wavPath = dir.path() + "/reference.wav";
  {
    PlaybackRig reference(3, wavPath);
    BuildSong(reference);
    PlayFor(reference, 2600ms);
    StopNow(reference);
  }
  const soundtest::Heard expected = soundtest::ReadWav(wavPath);

  const std::string rawPath = dir.path() + "/monitor.raw";
  PlaybackRig song(3, "", kDeviceOutput);
  ASSERT_TRUE(OnDevice(song)) << song.Engine().SoundError();
  BuildSong(song);
  {
    Child burner({"sh", "-c", "while :; do :; done"});
    ASSERT_TRUE(burner.Started());
    Child recorder({"parec", "--device=riffbox_test.monitor", "--raw", "--format=s16le", "--rate=44100",
                    "--channels=2", rawPath});
    ASSERT_TRUE(recorder.Started());
    song.rig.loop.RunUntil([] { return false; }, 300ms);  // the recorder connects
    PlayFor(song, 2600ms);
    StopNow(song);
    song.rig.loop.RunUntil([] { return false; }, 300ms);  // the tail reaches the recorder
    recorder.End(SIGTERM);
  }
  EXPECT_EQ(song.Engine().SoundSystem()->DeviceUnderrunCount(), 0u) << "the device never waited for the mixer";
  EXPECT_EQ(song.Engine().SoundSystem()->UnderrunCount(), 0u) << "no stream ran short of decoded data";
  const soundtest::Heard heard = ReadRaw(rawPath);

  const std::vector<long> want = Onsets(expected, 0.1f);
  const std::vector<long> got = Onsets(heard, 0.1f);
  ASSERT_EQ(want.size(), std::size(kScheduleMs)) << "the WAV writer's capture";
  ASSERT_EQ(got.size(), std::size(kScheduleMs)) << "the monitor's capture";
  const long lag = got[0] - want[0];
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "onset " << i << " (" << kScheduleMs[i] << " ms)");
    // The clock places a block within one mixer block of its time, on either output.
    EXPECT_NEAR((got[i] - got[0]) / kFramesPerMs, kScheduleMs[i], 10.0);
    EXPECT_LE(std::labs(got[i] - lag - want[i]), kBlockFrames);
    // The burst itself arrived whole: the best match near its onset is the reference's burst.
    double best = 0;
    for (long shift = -kBlockFrames; shift <= kBlockFrames; ++shift)
      best = std::max(best, Similarity(expected, want[i] - 441, heard, got[i] - 441 + shift, 5292));
    EXPECT_GT(best, 0.98);
  }
  // Up to the stop the quiet tone never breaks off (a block's first and last 20 ms aside).
  for (int part = 0; part < 3; ++part) {
    const long start = got[0] + static_cast<long>((part * 1000 + 20) * kFramesPerMs);
    const double lengthMs = part < 2 ? 960 : 480;
    EXPECT_LT(LongestSilence(heard, start, start + static_cast<long>(lengthMs * kFramesPerMs), 0.003f), 44)
        << "a gap in part " << part + 1;
  }
}

// The calibration measures the round trip of sink and monitor, and a take
// then recorded from the monitor while the song plays lands on the grid where
// the song's bursts are, however late its input stream started.
TEST_F(DeviceTest, ATakeRecordedFromTheMonitorAfterTheCalibrationLandsOnTheGrid) {
  PlaybackRig song(3, "", kDeviceOutput);
  ASSERT_TRUE(OnDevice(song)) << song.Engine().SoundError();
  const int instrument = song.AddTrack("1");
  for (int part = 0; part < 3; ++part) song.Load(instrument, part, Burst(880));
  const int recordTrack = song.AddTrack(std::string(song::kRecordTrackId));
  song.Engine().Transport().SetStopSettleMs(10);

  ASSERT_TRUE(song.Engine().Calibrator().Start());
  ASSERT_TRUE(song.WaitForPush("Flash_SetRecordLatency", 1, 8s));
  ASSERT_EQ(std::get<int>(song.rig.pusher.Named("Flash_SetRecordLatency").front().arguments[0]), 1)
      << "the monitor heard the clicks";
  // What the stamps leave of the round trip: the server's own steps, a few ms.
  const double delayMs = song.Engine().Calibrator().MeasuredDelayMs();
  EXPECT_LT(std::fabs(delayMs), 30.0);
  ASSERT_TRUE(song.Engine().Calibrator().Keep());

  song.Engine().Recorder().StartRecording();
  ASSERT_TRUE(song.Engine().recording);
  ASSERT_TRUE(song.WaitForPush("Flash_SetRecordStartPos", 1, 2s));
  const int until = song.Engine().Sync().SongPosition() + 2300;
  ASSERT_TRUE(song.rig.loop.RunUntil([&] { return song.Engine().Sync().SongPosition() >= until; }, 10s));
  song.Engine().Transport().Stop();
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 2s));

  const auto& items = song.Engine().Song().tracks[static_cast<size_t>(recordTrack)]->Items();
  ASSERT_FALSE(items.empty());
  const auto* take = dynamic_cast<const CData_RecordSong*>(items.front().get());
  ASSERT_NE(take, nullptr);
  const soundtest::Heard heard = soundtest::ReadWav(song.Engine().Settings().RecordFolder() + "/" + take->soundPath);
  const std::vector<long> onsets = Onsets(heard, 0.1f, 300);
  ASSERT_EQ(onsets.size(), 3u) << "delay " << delayMs << " ms";
  // The take and the calibration share one input stream, so the delay
  // measured holds to the frame: within 2 ms. A block dropped on the way
  // (a busy machine) breaks the counted relation and the stamps take over,
  // which scatter by a few ms from one stream to the next (up to 8 ms seen;
  // without them a take landed up to a tenth of a second off).
  sound::System* system = song.Engine().SoundSystem();
  const bool dropped = system->DeviceUnderrunCount() > 0 || system->InputOverrunCount() > 0 ||
                       system->InputRealignmentCount() > 0;
  for (size_t i = 0; i < onsets.size(); ++i) {
    EXPECT_NEAR(take->position + onsets[i] / kFramesPerMs, 1000.0 * static_cast<double>(i),
                dropped ? 15.0 : 2.0)
        << "burst " << i << ", delay " << delayMs << " ms";
  }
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
