// Playback heard through the WAV writer: block onsets on their scheduled
// times, a seek into a block and a pause that keep the position, the end
// fade-out and its silent tail, solo and mute in the mix, and a preview
// that plays on its own system. Properties of the capture, never samples;
// each case is a second or two of audio.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "PlaybackRig.h"
#include "content/SoundPackageCipher.h"
#include "engine/PlaybackScheduler.h"
#include "engine/PlaybackTransport.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/SoundCache.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;
constexpr double kFramesPerMs = 44.1;

// A 100 ms burst, then silence: a clear onset.
soundtest::Signal Burst(double frequency = 880) {
  soundtest::Signal signal = soundtest::Sine(frequency, 0.1, 0.5f);
  const soundtest::Signal rest = soundtest::Silence(0.2);
  signal.samples.insert(signal.samples.end(), rest.samples.begin(), rest.samples.end());
  return signal;
}

// A tone whose amplitude tells where in the block it is: 0.1 + 0.25 x t.
soundtest::Signal Ramp(double seconds) {
  soundtest::Signal signal = soundtest::Sine(440, seconds, 1.0f);
  for (size_t frame = 0; frame < signal.Frames(); ++frame) {
    const float amplitude = static_cast<float>(0.1 + 0.25 * frame / 44100.0);
    signal.samples[frame * 2] *= amplitude;
    signal.samples[frame * 2 + 1] *= amplitude;
  }
  return signal;
}

// Magnitude of one frequency over a window of the left side (Goertzel).
double Level(const soundtest::Heard& heard, size_t first, size_t count, double frequency) {
  const double k = 2 * std::cos(2 * M_PI * frequency / 44100.0);
  double s1 = 0, s2 = 0;
  for (size_t i = first; i < first + count && i < heard.Frames(); ++i) {
    const double s0 = heard.At(i, 0) + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) * 2 / static_cast<double>(count);
}

class ListeningTest : public ::testing::Test {
 protected:
  std::string WavPath(const std::string& name) { return dir.path() + "/" + name + ".wav"; }
  // Ends the engine (closing the file) and decodes the capture.
  soundtest::Heard Finish(PlaybackRig& song, const std::string& path) {
    song.engine.reset();
    return soundtest::ReadWav(path);
  }
  void PlayFor(PlaybackRig& song, std::chrono::milliseconds duration) {
    song.Engine().Transport().Play();
    song.rig.loop.RunUntil([] { return false; }, duration);
  }
  void StopNow(PlaybackRig& song) {
    song.Engine().Transport().SetStopSettleMs(10);
    song.Engine().Transport().Stop();
  }

  testing_support::TempDir dir;
};

TEST_F(ListeningTest, BlocksStartOnTheirScheduledTimes) {
  const std::string path = WavPath("onsets");
  PlaybackRig song(3, path);
  const int a = song.AddTrack("1");
  const int b = song.AddTrack("2");
  song.Load(a, 0, Burst());
  song.Load(a, 1, Burst());
  song.Load(b, 2, Burst(), 1);  // a lead-in of a quarter bar: 2000 - 250
  song.Load(a, 2, Burst());
  PlayFor(song, 2400ms);
  StopNow(song);
  const soundtest::Heard heard = Finish(song, path);

  std::vector<long> onsets;
  long from = 0;
  for (int i = 0; i < 4; ++i) {
    const long onset = heard.FirstAbove(0.05f, static_cast<size_t>(from));
    ASSERT_GE(onset, 0) << "onset " << i;
    onsets.push_back(onset);
    from = onset + static_cast<long>(150 * kFramesPerMs);
  }
  const double expected[] = {0, 1000, 1750, 2000};
  for (int i = 1; i < 4; ++i) {
    const double heardMs = (onsets[static_cast<size_t>(i)] - onsets[0]) / kFramesPerMs;
    EXPECT_NEAR(heardMs, expected[i], 10.0) << "block " << i;
  }
}

TEST_F(ListeningTest, ASeekEntersTheBlockAtItsOffsetAndPauseResumesWhereItStopped) {
  const std::string path = WavPath("seek");
  PlaybackRig song(3, path);
  const int track = song.AddTrack();
  song.Load(track, 0, Ramp(3.0));
  song.Engine().Transport().Seek(1.5);
  PlayFor(song, 400ms);
  song.Engine().Transport().Pause();
  song.rig.loop.RunUntil([] { return false; }, 300ms);
  PlayFor(song, 400ms);
  StopNow(song);
  const soundtest::Heard heard = Finish(song, path);

  const size_t window = static_cast<size_t>(20 * kFramesPerMs);
  const long first = heard.FirstAbove(0.05f);
  ASSERT_GE(first, 0);
  EXPECT_NEAR(heard.Peak(0, static_cast<size_t>(first), window), 0.1 + 0.25 * 1.5, 0.02)
      << "entered 1.5 s into the block";
  // The pause: a silent gap, then the same amplitude as before it.
  size_t gapStart = static_cast<size_t>(first);
  while (gapStart + window < heard.Frames() && heard.Peak(0, gapStart, 441) > 0.02) gapStart += 441;
  const long resumed = heard.FirstAbove(0.05f, gapStart + static_cast<size_t>(100 * kFramesPerMs));
  ASSERT_GT(resumed, 0);
  EXPECT_GT((resumed - static_cast<long>(gapStart)) / kFramesPerMs, 200.0) << "the pause is heard";
  EXPECT_NEAR(heard.Peak(0, static_cast<size_t>(resumed), window), heard.Peak(0, gapStart - window, window), 0.015)
      << "resumed where it paused";
}

TEST_F(ListeningTest, TheFadeOutFallsLinearlyToSilenceAndTheTailStaysSilent) {
  const std::string path = WavPath("fade");
  PlaybackRig song(2, path);  // ends at 2000 ms
  const int track = song.AddTrack();
  song.Load(track, 0, soundtest::Sine(440, 3.0, 0.5f));  // sounds on past the end
  song.Engine().Mixer().SetFadeOut(1);                    // the last 1000 ms
  song.Engine().Scheduler().SetTailAfterEndMs(500);
  song.Engine().Transport().Play();
  ASSERT_TRUE(song.WaitForPush("Flash_MusicStop", 1, 6s)) << "playback ends by itself";
  const soundtest::Heard heard = Finish(song, path);

  const long first = heard.FirstAbove(0.05f);
  ASSERT_GE(first, 0);
  const auto rmsAt = [&](double ms) {
    return heard.Rms(0, static_cast<size_t>(first + static_cast<long>(ms * kFramesPerMs)), 441);
  };
  const double full = rmsAt(500);
  ASSERT_GT(full, 0.3);
  for (double share : {0.25, 0.5, 0.75})
    EXPECT_NEAR(rmsAt(1000 + 1000 * share) / full, 1 - share, 0.04) << share;
  // From the end on: silent through the tail although the block still sounds.
  const size_t end = static_cast<size_t>(first + static_cast<long>(2020 * kFramesPerMs));
  ASSERT_GT(heard.Frames(), end + static_cast<size_t>(400 * kFramesPerMs));
  EXPECT_LT(heard.Peak(0, end, heard.Frames() - end), 0.01);
}

TEST_F(ListeningTest, SoloAndMuteChangeTheMix) {
  const std::string path = WavPath("solo");
  PlaybackRig song(3, path);
  const int low = song.AddTrack("1");
  const int high = song.AddTrack("2");
  song.Load(low, 0, soundtest::Sine(440, 2.5, 0.3f));
  song.Load(high, 0, soundtest::Sine(1000, 2.5, 0.3f));
  EngineMixer& mixer = song.Engine().Mixer();
  PlayFor(song, 400ms);
  mixer.SetTrackSoloAt(high, true);
  song.rig.loop.RunUntil([] { return false; }, 400ms);
  mixer.SetTrackMuteAt(high, true);  // ignored while soloed
  song.rig.loop.RunUntil([] { return false; }, 300ms);
  mixer.SetTrackSoloAt(high, false);
  mixer.SetTrackMuteAt(high, true);
  song.rig.loop.RunUntil([] { return false; }, 400ms);
  StopNow(song);
  const soundtest::Heard heard = Finish(song, path);

  // Each 20 ms window: which of the two tones sounds; runs shorter than
  // 60 ms (windows across a change) are left out.
  std::vector<std::pair<char, int>> runs;
  const size_t window = 882;
  for (size_t first = 0; first + window <= heard.Frames(); first += window) {
    const bool lowOn = Level(heard, first, window, 440) > 0.1;
    const bool highOn = Level(heard, first, window, 1000) > 0.1;
    const char state = lowOn && highOn ? 'B' : lowOn ? 'L' : highOn ? 'H' : '-';
    if (runs.empty() || runs.back().first != state)
      runs.push_back({state, 1});
    else
      ++runs.back().second;
  }
  std::string states, trimmed;
  for (const auto& [state, length] : runs) {
    states += state + std::to_string(length) + " ";
    if (length >= 3 && state != '-' && (trimmed.empty() || trimmed.back() != state)) trimmed.push_back(state);
  }
  // Both, then only the soloed track (through the ignored mute), then only
  // the other one once the solo ended and the mute took effect.
  EXPECT_NE(trimmed.find("BHL"), std::string::npos) << states;
}

TEST_F(ListeningTest, APreviewPlaysOnItsOwnSystemWithoutTouchingTheSongClock) {
  const std::string path = WavPath("preview_song");
  PlaybackRig song(2, path);
  const std::vector<std::uint8_t> plain = soundtest::Encode(soundtest::Sine(440, 0.5, 0.5f), soundtest::Container::Ogg);
  const auto package =
      content::EncipherSoundPackage(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  ASSERT_TRUE(package);
  const std::string cached = services::CachePathFor(song.Engine().Settings().CacheFolder(), "pv/a.rbf");
  ASSERT_TRUE(platform::CreateFolderPath(cached.substr(0, cached.rfind('/'))));
  ASSERT_TRUE(platform::WriteFileAtomically(cached, *package));
  ASSERT_NE(song.Engine().Preview(), nullptr);
  song.Engine().Preview()->RequestPreview("pv/a.rbf", "0\x07" "500", "");
  ASSERT_TRUE(song.WaitForPush("Flash_PreplayPlay", 1, 5s))
      << song.rig.pusher.Named("Flash_PreplayLoad").size() << " loads, "
      << song.rig.pusher.Named("Flash_PreplayStop").size() << " stops";
  EXPECT_TRUE(song.Engine().Preview()->IsPlaying());
  EXPECT_NE(song.Engine().Preview()->SoundSystem(), song.Engine().SoundSystem());
  song.rig.loop.RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(song.Engine().Sync().SongPosition(), 0);
  const soundtest::Heard heard = Finish(song, path);
  EXPECT_LT(heard.Peak(0, 0, heard.Frames()), 0.001) << "nothing of the preview reaches the song's mix";
}

}  // namespace
}  // namespace engine::testing
