// Renders and exports of the engine's song, over a starting song of the
// content test pack fetched from the reference service: the render-length
// rule to the sample, pickups before bar 1, effect items and takes past the
// last part with a block on, the master volumes, format 4 and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "Probe.h"
#include "engine/BlockPlayback.h"
#include "SongExportFixture.h"
#include "export/CExportUISkeleton.h"
#include "export/EngineRenderSource.h"
#include "export/ExportMessages.h"
#include "export/OfflineRender.h"
#include "platform/IniFile.h"

namespace export_song_test {
namespace {

using namespace exporting;

// Dance 140: parts of 8 bars at 140 BPM; the drum intro has a pickup of one
// quarter bar.
constexpr int kPartMs = 13714;   // truncate(8 × 4 × 60 / 140 × 1000)
constexpr int kPickupMs = -428;  // -(4 × 60000 / 140) / 4
constexpr const char* kSong = "dance_140_1.rbw";  // no fade-out: the render ends with the tail
// Waves (short), an effect block of the pack three seconds long.
constexpr const char* kEffectBlock = "500002";

std::string EffectItemAt(double seconds) {
  return "[EFFECTTRACK0]\r\nvolume=1000\r\nmute=0\r\nsolo=0\r\ntrackfxid=-1\r\nid1=" + std::string(kEffectBlock) +
         "\r\npos1=" + std::to_string(seconds) + "\r\neffectitemvolume1=1000\r\n";
}

std::string TakeAt(const std::string& file, int startMs, int lengthMs) {
  return "[RECORDTRACK1]\r\nvolume=1000\r\nmute=0\r\nsolo=0\r\nmono=0\r\ntrackfxid=-1\r\ntrackname=Voice\r\nfilename=" +
         file + "\r\ntime=" + std::to_string(lengthMs) + "\r\npos=" + std::to_string(startMs) + "\r\n";
}

class QuietObserver : public RenderObserver {
 public:
  void SetText(const std::string&) override {}
  void SetProgress(long long, long long) override {}
};

class EngineRenderTest : public SongExportTest {
 protected:
  // Five parts, the first three with drums and bass on, the last two off.
  std::string Song(const std::string& extra = "") { return CutSong(StartingSongText(kSong), 5, 3, 2, extra); }

  RenderOutcome Render(const std::string& wave) {
    EngineRenderSource source(Engine());
    std::atomic<int> runState{kRunStarted};
    QuietObserver observer;
    return RenderToWave(source, {wave, ""}, runState, observer);
  }
};

TEST_F(EngineRenderTest, TheRenderRunsToTheLastPartWithABlockOnOrTheLastEffectOrTakeCappedByTheSong) {
  const std::string take = dir.File("take.wav");
  ASSERT_TRUE(export_test::WriteToneWave(take, 2.0));
  struct Case {
    const char* name;
    std::string extra;
    int renderLengthMs;
    int soundFromMs, soundToMs;  // song time where only the effect item or take sounds
    int soundEndMs;              // where it ends (in the tail when the song ended first)
  };
  const std::vector<Case> cases = {
      {"blocks only", "", 3 * kPartMs, 0, 0, 0},
      {"an effect item past the blocks", EffectItemAt(45.0), 48000, 45100, 47900, 48000},
      {"a take past the blocks", TakeAt(take, 55000, 2000), 57000, 55100, 56900, 57000},
      {"an effect item past the song's end", EffectItemAt(67.0), 5 * kPartMs, 67100, 69900, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadSong(Song(c.extra)));
    const std::string wave = dir.File("render.wav");
    ASSERT_EQ(Render(wave), RenderOutcome::Rendered);
    const export_test::WaveSamples out = export_test::ReadWave(wave);
    ASSERT_TRUE(out.ok);
    // The drum intro's pickup starts the file before bar 1; no fade-out, so the tail follows.
    EXPECT_EQ(out.Frames(), RenderFrames(kPickupMs, c.renderLengthMs + kTailMs));
    auto fileMs = [](int songMs) { return songMs - kPickupMs; };
    EXPECT_GT(out.Rms(fileMs(1000), fileMs(3 * kPartMs - 1000)), 0.01);
    // The parts switched off stay silent (apart from the effect item or take).
    EXPECT_LT(out.Rms(fileMs(3 * kPartMs + 300), fileMs(44000)), 1e-4);
    if (c.soundToMs > 0) {
      EXPECT_GT(out.Rms(fileMs(c.soundFromMs), fileMs(c.soundToMs)), 0.005);
      EXPECT_LT(out.Rms(fileMs(c.soundEndMs + 300), fileMs(c.renderLengthMs + kTailMs)), 1e-4);
    }
  }
}

TEST_F(EngineRenderTest, TheMasterVolumesScaleTheMixAndAWholeSongOfNothingFails) {
  ASSERT_TRUE(LoadSong(Song()));
  const std::string full = dir.File("full.wav"), half = dir.File("half.wav");
  ASSERT_EQ(Render(full), RenderOutcome::Rendered);
  Engine().SetUserMasterVolumeValue(500);
  ASSERT_EQ(Render(half), RenderOutcome::Rendered);
  const double ratio = export_test::ReadWave(half).Rms(0, 40000) / export_test::ReadWave(full).Rms(0, 40000);
  EXPECT_NEAR(ratio, 0.5, 0.02);

  ASSERT_TRUE(LoadSong(CutSong(StartingSongText(kSong), 3, 0, 2)));  // every block off
  EXPECT_EQ(Render(dir.File("none.wav")), RenderOutcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.wav")));
}

TEST_F(EngineRenderTest, ARenderStartedWhileBlocksLoadWaitsForThem) {
  ASSERT_EQ(Engine().LoadSongText(Song()), song::SongLoadStatus::Loaded);
  int loading = 0;
  for (const auto& track : Engine().Song().tracks)
    for (const auto& item : track->Items())
      if (auto* block = engine::BlockPlayback::Of(*item))
        loading += block->State() == static_cast<int>(services::SoundLoadState::Requested) ? 1 : 0;
  ASSERT_GT(loading, 0) << "the downloads are still under way";

  const std::string wave = dir.File("render.wav");
  ASSERT_EQ(Render(wave), RenderOutcome::Rendered);
  const export_test::WaveSamples out = export_test::ReadWave(wave);
  EXPECT_EQ(out.Frames(), RenderFrames(kPickupMs, 3 * kPartMs + kTailMs));
  for (int part = 0; part < 3; ++part)
    EXPECT_GT(out.Rms(part * kPartMs - kPickupMs + 500, (part + 1) * kPartMs - kPickupMs - 500), 0.01) << part;
}

class ExportDialog : public CExportUISkeleton {
 public:
  using CExportUISkeleton::CExportUISkeleton;
  void SetText(const std::string& text) override {
    std::lock_guard lock(mutex);
    texts.push_back(text);
  }
  void SetProgress(long long position, long long) override {
    std::lock_guard lock(mutex);
    if (cancelAt > 0 && position >= cancelAt && !texts.empty() && texts.back() == "(1/3)...") CancelExport();
  }
  std::mutex mutex;
  std::vector<std::string> texts;
  long long cancelAt = 0;
};

class EngineExportTest : public EngineRenderTest {
 protected:
  // Runs an export of the engine's song to its end message.
  uint32_t Export(ExportDialog& dialog) {
    EXPECT_TRUE(dialog.StartExport());
    EXPECT_TRUE(loop.RunUntil([&] { return ended != 0; }, std::chrono::seconds(120)));
    return ended;
  }
  std::unique_ptr<ExportDialog> MakeDialog() {
    window = loop.AddTarget([this](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
      ended = message;
      return 0;
    });
    auto dialog = std::make_unique<ExportDialog>(loop, window);
    dialog->context = EngineExportContext(Engine());
    dialog->context.programFolder = std::string(RIFFBOX_BINARY_DIR) + "/bin";  // the signal sound
    dialog->context.userId = "user01";
    dialog->context.serviceAddress = "http://127.0.0.1/";
    dialog->startDelayMs = 0;
    return dialog;
  }
  std::vector<std::string> OutFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetUp() override {
    EngineRenderTest::SetUp();
    std::filesystem::create_directories(out);
  }

  std::string out = dir.File("out");
  platform::EventLoop::TargetId window = 0;
  uint32_t ended = 0;
};

TEST_F(EngineExportTest, FormatFourMakesTheMp3AndTheWmaFromOneRender) {
  ASSERT_TRUE(LoadSong(Song()));
  auto dialog = MakeDialog();
  dialog->format = kFormatMp3AndWma;
  dialog->targetPath = out + "/song.mp3";
  dialog->secondTargetPath = out + "/song.wma";
  ASSERT_EQ(Export(*dialog), WM_EXPORT_DONE);
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"song.mp3", "song.wma"}));
  EXPECT_EQ(std::count(dialog->texts.begin(), dialog->texts.end(), "(1/3)..."), 1) << "one render";

  const export_test::Probe mp3 = export_test::ProbeFile(out + "/song.mp3");
  const export_test::Probe wma = export_test::ProbeFile(out + "/song.wma");
  ASSERT_TRUE(mp3.ok && wma.ok);
  EXPECT_EQ(mp3.Field("codec_name"), "mp3");
  EXPECT_EQ(wma.Field("codec_name"), "wmav2");
  EXPECT_NEAR(mp3.BitRate(), 128000, 2000);
  // The signal sound comes first, then the song from its pickup to the tail.
  const double songSeconds = RenderFrames(kPickupMs, 3 * kPartMs + kTailMs) / 44100.0;
  EXPECT_GT(mp3.Duration(), songSeconds);
  EXPECT_LT(mp3.Duration(), songSeconds + 5.0);
  EXPECT_NEAR(wma.Duration(), mp3.Duration(), 0.2);
  for (const export_test::Probe* probe : {&mp3, &wma}) {
    EXPECT_EQ(probe->tags.at("title"), "Dance 140 #1");
    EXPECT_EQ(probe->tags.at("artist"), "user01");
  }
  EXPECT_EQ(mp3.tags.at("comment"), "http://127.0.0.1/");
}

TEST_F(EngineExportTest, CancelDuringTheRenderRemovesTheTemporaryFileAndPostsCancelled) {
  ASSERT_TRUE(LoadSong(Song()));
  auto dialog = MakeDialog();
  dialog->signal = false;
  dialog->format = kFormatMp3;
  dialog->targetPath = out + "/song.mp3";
  dialog->cancelAt = 20000;
  ASSERT_EQ(Export(*dialog), WM_EXPORT_CANCELLED);
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_TRUE(dialog->EndEvent().IsSet());
}

TEST_F(EngineExportTest, NormalisedStartingSongsOfEveryGenreLandOnTheTargetLoudness) {
  // Two parts of each (drum pickups included) with six instrument tracks on.
  for (const char* name : {"dance_140_1.rbw", "rock_110_2.rbw", "event_7_1.rbw"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadSong(CutSong(StartingSongText(name), 2, 2, 6)));
    auto dialog = MakeDialog();
    dialog->signal = false;
    dialog->targetPath = out + "/song.wav";
    ASSERT_EQ(Export(*dialog), WM_EXPORT_DONE);
    ended = 0;
    const export_test::Loudness measured = export_test::MeasureLoudness(out + "/song.wav");
    ASSERT_TRUE(measured.ok);
    EXPECT_NEAR(measured.lufs, -14.0, 0.5);
    EXPECT_LE(measured.truePeakDbtp, -1.0);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"song.wav"}) << "the float mix is gone";
  }
}

TEST_F(EngineExportTest, WithoutNormalisingTheExportIsThePlainRender) {
  ASSERT_TRUE(LoadSong(Song()));
  const std::string plain = dir.File("plain.wav");
  ASSERT_EQ(Render(plain), RenderOutcome::Rendered);
  auto dialog = MakeDialog();
  dialog->signal = false;
  dialog->normalise = false;
  dialog->targetPath = out + "/song.wav";
  ASSERT_EQ(Export(*dialog), WM_EXPORT_DONE);
  const auto exported = platform::ReadFileBytes(out + "/song.wav");
  ASSERT_TRUE(exported.has_value());
  EXPECT_TRUE(*exported == platform::ReadFileBytes(plain).value_or("")) << "byte for byte";
}

}  // namespace
}  // namespace export_song_test
