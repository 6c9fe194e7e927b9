// What a user hears when the transport, mixer and option commands drive a
// song: each case builds a short song (240 BPM, one 1000 ms bar per part)
// on the WAV writer, runs the commands as the movie sends them and listens
// to the capture. Properties of the sound (tones, levels, timing), never
// exact samples; each capture is a second or two.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "BridgeTestDoubles.h"
#include "TempDir.h"
#include "bridge/CFlashUI_Etc.h"
#include "engine/PlaybackRig.h"
#include "engine/PlaybackScheduler.h"
#include "engine/PlaybackTransport.h"

namespace bridge_test {
namespace {

using namespace std::chrono_literals;
using soundtest::Heard;
using soundtest::Signal;
constexpr double kFramesPerMs = 44.1;

size_t Frames(double ms) { return static_cast<size_t>(ms * kFramesPerMs); }

// Magnitude of one frequency over a window of the left side (Goertzel).
double Level(const Heard& heard, size_t first, size_t count, double frequency) {
  const double k = 2 * std::cos(2 * M_PI * frequency / 44100.0);
  double s1 = 0, s2 = 0;
  for (size_t i = first; i < first + count && i < heard.Frames(); ++i) {
    const double s0 = heard.At(i, 0) + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) * 2 / static_cast<double>(count);
}

// The last frame of the left side above the threshold, or 0.
size_t LastAbove(const Heard& heard, double threshold) {
  for (size_t i = heard.Frames(); i > 0; --i)
    if (std::abs(heard.At(i - 1, 0)) > threshold) return i - 1;
  return 0;
}

// A tone whose amplitude tells where in the block it is: 0.1 + 0.25 x t.
Signal Ramp(double seconds) {
  Signal signal = soundtest::Sine(440, seconds, 1.0f);
  for (size_t frame = 0; frame < signal.Frames(); ++frame) {
    const float amplitude = static_cast<float>(0.1 + 0.25 * static_cast<double>(frame) / 44100.0);
    signal.samples[frame * 2] *= amplitude;
    signal.samples[frame * 2 + 1] *= amplitude;
  }
  return signal;
}
double RampAt(double seconds) { return 0.1 + 0.25 * seconds; }

// Two tones of the same strength in one block.
Signal Chord(double low, double high, double seconds, float amplitude) {
  Signal signal = soundtest::Sine(low, seconds, amplitude);
  const Signal other = soundtest::Sine(high, seconds, amplitude);
  for (size_t i = 0; i < signal.samples.size(); ++i) signal.samples[i] += other.samples[i];
  return signal;
}

// A song on the WAV writer with the main view's command object wired to it.
class CapturedSong {
 public:
  CapturedSong(int parts, const std::string& wavPath) : song(parts, wavPath) {
    commands.SetView(&view);
    commands.SetCore(&song.Engine());
    commands.SetMessages(song.rig.reporter.get());
    song.Engine().Transport().SetStopSettleMs(10);
  }

  void Request(const std::string& name, std::initializer_list<std::string> args = {}) {
    std::string xml = "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>";
    for (const std::string& arg : args) xml += "<string>" + arg + "</string>";
    xml += "</arguments></invoke>";
    commands.OnFlashCall(xml);
  }
  // Lets the output run (the UI loop turns meanwhile, as in the program).
  void Run(std::chrono::milliseconds duration) {
    song.rig.loop.RunUntil([] { return false; }, duration);
  }
  // Ends the core (closing the file) and decodes the capture.
  Heard Finish(const std::string& wavPath) {
    commands.SetCore(nullptr);
    song.engine.reset();
    return soundtest::ReadWav(wavPath);
  }

  engine::testing::PlaybackRig song;
  RecordingView view;
  CFlashUI_Etc commands;
};

struct Case {
  const char* name;
  int parts;
  std::function<void(CapturedSong&)> play;
  std::function<void(const Heard&)> listen;
};

TEST(CaptureCommandsTest, TheCommandsAreHeardInTheCapture) {
  const Case cases[] = {
      {"repeat to the end plays the start again", 2,
       [](CapturedSong& s) {
         // The last part's block is longer than its part: the scheduler
         // enters a block only with a second of it left.
         const int track = s.song.AddTrack();
         s.song.Load(track, 0, soundtest::Sine(880, 1.0, 0.3f));
         s.song.Load(track, 1, soundtest::Sine(440, 2.0, 0.3f));
         s.song.Engine().Scheduler().SetTailAfterEndMs(100);
         s.Request("App_MusicRepeat", {"1"});
         s.Request("App_SetCurrentPos", {"1", "600"});  // 400 ms before the end
         s.Request("App_MusicPlay");
         ASSERT_TRUE(s.song.WaitForPush("Flash_MusicPlay", 1, 5s)) << "the song starts again at its end";
         s.Run(400ms);
         s.Request("App_MusicStop");
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         const size_t start = static_cast<size_t>(first);
         EXPECT_GT(Level(heard, start + Frames(50), Frames(100), 440), 0.2) << "the end of the song first";
         EXPECT_LT(Level(heard, start + Frames(50), Frames(100), 880), 0.02);
         // Its start after the end: the first part's tone follows, within
         // the end's short tail.
         size_t again = start + Frames(300);
         while (again + Frames(20) < heard.Frames() && Level(heard, again, Frames(20), 880) < 0.2) again += Frames(5);
         ASSERT_LT(again + Frames(20), heard.Frames()) << "the song's start is never heard again";
         EXPECT_NEAR((again - start) / kFramesPerMs, 500, 250) << "the start follows the end";
         EXPECT_LT(Level(heard, again + Frames(40), Frames(100), 440), 0.02) << "only the start is heard";
       }},

      {"a seek before play starts the sound at that place", 3,
       [](CapturedSong& s) {
         s.song.Load(s.song.AddTrack(), 0, Ramp(3.0));
         s.Request("App_SetCurrentPos", {"1", "200"});  // 1.2 s into the block
         s.Request("App_MusicPlay");
         s.Run(300ms);
         s.Request("App_MusicStop");
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         EXPECT_NEAR(heard.Peak(0, static_cast<size_t>(first), Frames(20)), RampAt(1.2), 0.02);
       }},

      {"a seek while playing jumps to that place", 3,
       [](CapturedSong& s) {
         s.song.Load(s.song.AddTrack(), 0, Ramp(3.0));
         s.Request("App_MusicPlay");
         s.Run(300ms);
         s.Request("App_SetCurrentPos", {"0", "2000"});
         s.Run(300ms);
         s.Request("App_MusicStop");
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         EXPECT_NEAR(heard.Peak(0, static_cast<size_t>(first), Frames(20)), RampAt(0), 0.02) << "from the start";
         // The jump: the first window far above what 0.5 s of play reach.
         const long jump = heard.FirstAbove(static_cast<float>(RampAt(1.0)), static_cast<size_t>(first));
         ASSERT_GT(jump, first) << "the seek is never heard";
         EXPECT_GT((jump - first) / kFramesPerMs, 200.0) << "played from the start until the seek";
         EXPECT_NEAR(heard.Peak(0, static_cast<size_t>(jump), Frames(20)), RampAt(2.0), 0.03) << "2.0 s into the block";
       }},

      {"the fade-out falls linearly to silence at the end", 2,
       [](CapturedSong& s) {
         s.song.Load(s.song.AddTrack(), 0, soundtest::Sine(440, 3.0, 0.5f));  // sounds past the end
         s.song.Engine().Scheduler().SetTailAfterEndMs(400);
         s.Request("App_SetFadeOut", {"1"});  // the last bar
         EXPECT_EQ(s.view.returns, std::vector<std::string>{"<number>1</number>"});
         s.Request("App_MusicPlay");
         ASSERT_TRUE(s.song.WaitForPush("Flash_MusicStop", 1, 6s)) << "playback ends by itself";
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         const auto rmsAt = [&](double ms) { return heard.Rms(0, static_cast<size_t>(first) + Frames(ms), 441); };
         const double full = rmsAt(500);
         ASSERT_GT(full, 0.3);
         for (double share : {0.25, 0.5, 0.75})
           EXPECT_NEAR(rmsAt(1000 + 1000 * share) / full, 1 - share, 0.04) << share;
         const size_t end = static_cast<size_t>(first) + Frames(2020);
         ASSERT_GT(heard.Frames(), end + Frames(300));
         EXPECT_LT(heard.Peak(0, end, heard.Frames() - end), 0.01) << "silent from the end on";
       }},

      {"song and user master volume scale the level", 2,
       [](CapturedSong& s) {
         s.song.Load(s.song.AddTrack(), 0, soundtest::Sine(440, 2.0, 0.4f));
         s.Request("App_MusicPlay");
         s.Run(350ms);
         s.Request("App_SetMasterVolume", {"500"});
         s.Run(350ms);
         s.Request("App_SetMainMasterVolume", {"500"});
         s.Run(350ms);
         s.Request("App_MusicStop");
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         // The level of each 20 ms window, and how long each level lasts.
         std::vector<double> levels;
         for (size_t at = static_cast<size_t>(first); at + Frames(20) <= heard.Frames(); at += Frames(20))
           levels.push_back(heard.Rms(0, at, Frames(20)));
         const double full = levels.at(2);
         EXPECT_NEAR(full, 0.4 / std::sqrt(2.0), 0.02);
         const auto windowsNear = [&](double share) {
           int count = 0;
           for (double level : levels) count += std::abs(level - full * share) < 0.015 ? 1 : 0;
           return count;
         };
         EXPECT_GE(windowsNear(0.5), 8) << "half: the song's master volume";
         EXPECT_GE(windowsNear(0.25), 8) << "a quarter: both master volumes";
       }},

      {"a master effect preset changes the spectrum", 2,
       [](CapturedSong& s) {
         // The fixture's "Room" preset: a short echo with feedback, which
         // reinforces the tone in phase with its delay and cancels the other.
         s.song.Load(s.song.AddTrack(), 0, Chord(500, 550, 2.0, 0.15f));
         s.Request("App_MusicPlay");
         s.Run(400ms);
         s.Request("App_SetMainDSP", {"1"});
         s.Run(400ms);
         s.Request("App_MusicStop");
       },
       [](const Heard& heard) {
         const long first = heard.FirstAbove(0.05f);
         ASSERT_GE(first, 0);
         const size_t before = static_cast<size_t>(first) + Frames(100);
         const double plain = Level(heard, before, Frames(200), 500) / Level(heard, before, Frames(200), 550);
         EXPECT_NEAR(plain, 1.0, 0.1) << "both tones as loud without the preset";
         // The last 200 ms before the stop, well after the preset came on.
         const size_t end = LastAbove(heard, 0.05);
         ASSERT_GT(end, static_cast<size_t>(first) + Frames(600));
         const size_t last = end - Frames(250);
         const double effected = Level(heard, last, Frames(200), 500) / Level(heard, last, Frames(200), 550);
         EXPECT_GT(effected, 2 * plain) << "the preset shapes the spectrum";
       }},
  };

  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/capture.wav";
    CapturedSong song(c.parts, path);
    c.play(song);
    if (::testing::Test::HasFatalFailure()) return;
    c.listen(song.Finish(path));
  }
}

}  // namespace
}  // namespace bridge_test
