// Track commands heard through the WAV writer: a tone change, mute, solo and a
// track effect preset each change what a short song sounds like. The bass
// blocks are a 220 Hz burst (finger tone) or a 1760 Hz burst (pick tone), the
// piano block a 660 Hz burst; each burst lasts 200 ms, then the block is
// silent. Properties of the capture, never samples.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CommandTestRig.h"
#include "TempDir.h"
#include "content/SoundNames.h"
#include "content/SoundPackageCipher.h"
#include "engine/BlockPlayback.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/SoundCache.h"
#include "sound/SoundTestKit.h"

namespace bridge_test {
namespace {

using namespace std::chrono_literals;
constexpr double kFramesPerMs = 44.1;
constexpr double kBass = 220, kPick = 1760, kPiano = 660;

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

// What a capture sounds like from its first onset on: the level of each
// burst's frequency and the whole level while the bursts sound, and the
// level after they have ended.
struct Heard {
  bool silent = true;
  double bass = 0, pick = 0, piano = 0, rms = 0, tail = 0;
};

Heard Measure(const soundtest::Heard& capture) {
  Heard heard;
  const long onset = capture.FirstAbove(0.01f);
  if (onset < 0) return heard;
  heard.silent = false;
  const auto at = [&](double ms) { return static_cast<size_t>(onset + static_cast<long>(ms * kFramesPerMs)); };
  const size_t body = static_cast<size_t>(150 * kFramesPerMs);
  heard.bass = Level(capture, at(20), body, kBass);
  heard.pick = Level(capture, at(20), body, kPick);
  heard.piano = Level(capture, at(20), body, kPiano);
  heard.rms = capture.Rms(0, at(20), body);
  // The bursts end at 200 ms; an echo of 150 ms repeats them from 150 ms on.
  heard.tail = capture.Rms(0, at(230), static_cast<size_t>(100 * kFramesPerMs));
  return heard;
}

std::string BurstPackage(double frequency) {
  soundtest::Signal signal = soundtest::Sine(frequency, 0.2, 0.3f);
  const soundtest::Signal rest = soundtest::Silence(0.3);
  signal.samples.insert(signal.samples.end(), rest.samples.begin(), rest.samples.end());
  const std::vector<std::uint8_t> wav = soundtest::Encode(signal, soundtest::Container::Wav);
  return content::EncipherSoundPackage(std::string(wav.begin(), wav.end())).value_or("");
}

enum class Tracks { Bass, BassAndPiano };

class TrackListeningTest : public ::testing::Test {
 protected:
  // A one-part song (1000 ms at 240 BPM) with the bass at index 0 and the
  // piano at index 1, `commands` run once every block has its sound, then
  // 450 ms of play.
  soundtest::Heard Capture(const std::string& name, Tracks tracks,
                           const std::function<void(CommandTestRig&)>& commands) {
    const std::string path = dir_.path() + "/" + name + ".wav";
    {
      CommandTestRig t({}, "SoundOutput=wavwriter\r\nSoundOutputFile=" + path + "\r\n");
      const std::string cache = t.core->Settings().CacheFolder();
      for (const auto& [block, frequency] :
           std::vector<std::pair<std::string, double>>{{"20001", kBass}, {"20101", kPick}, {"10021", kPiano}}) {
        const std::string cached = services::CachePathFor(cache, content::BlockSoundPath(block, "S"));
        EXPECT_TRUE(platform::CreateFolderPath(cached.substr(0, cached.rfind('/'))));
        EXPECT_TRUE(platform::WriteFileAtomically(cached, BurstPackage(frequency)));
      }
      auto& song = t.core->Song();
      song.header.style.bpm = 240;
      song.header.style.beatsPerBar = "4";
      song.header.style.barsPerPart = "1";
      song.header.style.tempoId = "2";
      song.header.style.styleId = "3";
      song.AppendPart("1", "Part", "");
      t.core->Timeline().UpdateTimeline();
      engine::TrackRequest bass;
      bass.trackId = "2";
      bass.variationId = "201";
      bass.toneId = "2011";
      bass.blockIds = {"20001"};
      EXPECT_EQ(t.core->Timeline().AddTrack(bass), 0);
      if (tracks == Tracks::BassAndPiano) {
        engine::TrackRequest piano;
        piano.trackId = "1";
        piano.variationId = "102";
        piano.toneId = "1021";
        piano.blockIds = {"10021"};
        EXPECT_EQ(t.core->Timeline().AddTrack(piano), 1);
      }
      const auto allReady = [&] {
        for (const auto& track : t.core->Song().tracks)
          for (const auto& item : track->Items())
            if (const engine::BlockPlayback* block = engine::BlockPlayback::Of(*item); !block || !block->IsReady())
              return false;
        return true;
      };
      EXPECT_TRUE(t.rig.loop.RunUntil(allReady, 10s)) << "every block has its sound before play";
      commands(t);
      // A tone change loads the new tone's blocks.
      EXPECT_TRUE(t.rig.loop.RunUntil(allReady, 10s)) << "every block has its sound after the commands";
      t.Request("App_MusicPlay");
      t.rig.loop.RunUntil([] { return false; }, 450ms);
    }  // the core ends and closes the capture
    return soundtest::ReadWav(path);
  }

  testing_support::TempDir dir_;
};

TEST_F(TrackListeningTest, ToneMuteSoloAndPresetChangeTheCapture) {
  const Heard bassAlone = Measure(Capture("bass", Tracks::Bass, [](CommandTestRig&) {}));
  const Heard both = Measure(Capture("both", Tracks::BassAndPiano, [](CommandTestRig&) {}));
  ASSERT_FALSE(bassAlone.silent);
  ASSERT_FALSE(both.silent);
  ASSERT_GT(bassAlone.bass, 0.05);
  ASSERT_LT(bassAlone.piano, bassAlone.bass * 0.05);
  ASSERT_GT(both.piano, 0.05);
  ASSERT_LT(both.tail, 0.005) << "dry bursts end at 200 ms";

  struct Case {
    std::string name;
    Tracks tracks;
    std::vector<std::vector<std::string>> requests;  // command, then its arguments
    std::function<void(const Heard&)> expect;
  };
  const Case cases[] = {
      {"tone", Tracks::Bass, {{"App_SetTimbreVariation", "0", "2"}},
       [&](const Heard& h) {
         ASSERT_FALSE(h.silent);
         EXPECT_LT(h.bass, bassAlone.bass * 0.1) << "the finger tone is gone";
         EXPECT_GT(h.pick, bassAlone.bass * 0.5) << "the pick tone sounds instead";
         EXPECT_NEAR(h.rms, bassAlone.rms, bassAlone.rms * 0.2) << "at the same level";
       }},
      {"mute-alone", Tracks::Bass, {{"App_SetTrackVariationMute", "0", "1"}},
       [&](const Heard& h) { EXPECT_TRUE(h.silent) << "the only track is muted"; }},
      {"mute-piano", Tracks::BassAndPiano, {{"App_SetTrackVariationMute", "1", "1"}},
       [&](const Heard& h) {
         ASSERT_FALSE(h.silent);
         EXPECT_LT(h.piano, both.piano * 0.05);
         EXPECT_NEAR(h.bass, bassAlone.bass, bassAlone.bass * 0.1);
         EXPECT_NEAR(h.rms, bassAlone.rms, bassAlone.rms * 0.1) << "only the bass is heard";
       }},
      {"solo-bass", Tracks::BassAndPiano, {{"App_SetTrackVariationSolo", "0", "1"}},
       [&](const Heard& h) {
         ASSERT_FALSE(h.silent);
         EXPECT_LT(h.piano, both.piano * 0.05);
         EXPECT_NEAR(h.rms, bassAlone.rms, bassAlone.rms * 0.1) << "only the soloed bass is heard";
       }},
      {"preset", Tracks::BassAndPiano, {{"App_SetFx", "1", "2"}},
       [&](const Heard& h) {
         ASSERT_FALSE(h.silent);
         EXPECT_NEAR(h.bass, both.bass, both.bass * 0.1) << "the bass stays dry";
         EXPECT_GT(h.tail, 0.02) << "the piano's echo sounds on after its burst";
         EXPECT_GT(h.tail, both.tail * 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.expect(Measure(Capture(c.name, c.tracks, [&](CommandTestRig& t) {
      for (const auto& request : c.requests) t.Request(request[0], {request.begin() + 1, request.end()});
    })));
  }
}

}  // namespace
}  // namespace bridge_test
