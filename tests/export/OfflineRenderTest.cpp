// The offline render, listened to through the wave file it writes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Probe.h"
#include "TempDir.h"
#include "export/OfflineRender.h"
#include "export/SoundBlockSource.h"

namespace exporting {
namespace {

// Frames in one 10 ms render step at 44.1 kHz: 44100 × 0.010 = 441. Expected file lengths are
// whole counts of these.
constexpr int kFramesPerStep = 441;

// Pairs shared sound bytes with a start time in milliseconds. A negative start, as in the pickup
// test, places the block before zero.
SoundBlock Block(sound::SharedBytes bytes, int startMs) {
  SoundBlock block;
  block.bytes = std::move(bytes);
  block.startMs = startMs;
  return block;
}

// Stereo samples read back from the rendered wave. ok stays false unless the file opened with two
// channels and every frame came back.
struct Wave {
  bool ok = false;
  std::vector<float> samples;  // stereo interleaved
  long long Frames() const { return static_cast<long long>(samples.size() / 2); }
  // Root mean square of the left side over [fromMs, toMs).
  double Rms(int fromMs, int toMs) const {
    // Milliseconds become frames at 44.1 per ms, so 500 ms becomes frame 22050. Only the end is
    // clamped to the file, so a range lying wholly past the end returns 0.0.
    long long from = fromMs * 441LL / 10, to = std::min<long long>(Frames(), toMs * 441LL / 10);
    double sum = 0;
    // Only even indices are summed, which is the left channel.
    for (long long i = from; i < to; ++i) sum += samples[i * 2] * samples[i * 2];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  }
};

// Opens the file with libsndfile. A missing or non-stereo file gives ok false, and a handle that
// did open is closed first.
Wave ReadWave(const std::string& path) {
  Wave wave;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file || info.channels != 2) {
    if (file) sf_close(file);
    return wave;
  }
  wave.samples.resize(static_cast<size_t>(info.frames) * 2);
  // ok is set only when the full frame count was read.
  wave.ok = sf_readf_float(file, wave.samples.data(), info.frames) == info.frames;
  sf_close(file);
  return wave;
}

// Records every text and the latest progress. Once position reaches a non-zero cancelAt, it asks
// the render to stop by storing kRunCancelAsked into the run state it shares with RenderToWave.
class Observer : public RenderObserver {
 public:
  void SetText(const std::string& text) override { texts.push_back(text); }
  void SetProgress(long long position, long long range) override {
    lastPosition = position;
    lastRange = range;
    if (cancelAt > 0 && position >= cancelAt && runState) runState->store(kRunCancelAsked);
  }
  std::vector<std::string> texts;
  long long lastPosition = 0, lastRange = 0;
  long long cancelAt = 0;
  std::atomic<int>* runState = nullptr;
};

class OfflineRenderTest : public ::testing::Test {
 protected:
  // Writes a tone file with a fresh number, so calls never overwrite each other, then returns its
  // entire contents as shared immutable bytes, the form a SoundBlock holds.
  sound::SharedBytes ToneBytes(double seconds) {
    const std::string path = dir.File("tone" + std::to_string(toneCount++) + ".wav");
    EXPECT_TRUE(export_test::WriteToneWave(path, seconds));
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
  }
  // Resets the run state before each render, so one test can render twice after an earlier run
  // changed it. The observer is pointed at the same atomic so it can request cancellation.
  RenderOutcome Render(SoundBlockSource& source, const std::string& signal = "") {
    runState.store(kRunStarted);
    observer.runState = &runState;
    return RenderToWave(source, RenderRequest{wave, signal}, runState, observer);
  }
  // Example: StepsFrames(-250, 1000) = (1250 / 10 + 2) × 441 = 127 × 441 = 56007 frames.
  static long long StepsFrames(int fromMs, int toMs) {
    // One block per 10 ms step from fromMs to toMs inclusive, and the one
    // mixed after the master group stops.
    return ((toMs - fromMs) / kRenderStepMs + 2) * kFramesPerStep;
  }

  testing_support::TempDir dir;
  std::string wave = dir.File("render.wav");
  std::atomic<int> runState{kRunStarted};
  Observer observer;
  int toneCount = 0;
};

TEST_F(OfflineRenderTest, RendersToTheLengthRuleWithTheTailAndStartsBlocksOnTime) {
  RenderPlan plan;
  plan.renderLengthMs = 2000;
  SoundBlockSource source({Block(ToneBytes(0.5), 0), Block(ToneBytes(0.5), 1500)}, plan);

  ASSERT_EQ(Render(source), RenderOutcome::Rendered);
  Wave out = ReadWave(wave);
  ASSERT_TRUE(out.ok);
  // Without a fade the file runs past renderLengthMs by kTailMs, and the progress range below
  // includes that tail too.
  EXPECT_EQ(out.Frames(), StepsFrames(0, 2000 + kTailMs));
  EXPECT_GT(out.Rms(0, 500), 0.1);
  // Both 0.5 s tones must end on time: silence between them and after the second one.
  EXPECT_LT(out.Rms(600, 1500), 1e-4);
  EXPECT_GT(out.Rms(1500, 2000), 0.1);
  EXPECT_LT(out.Rms(2100, 12000), 1e-4);
  EXPECT_EQ(observer.texts, (std::vector<std::string>{"Data Checking...", "(1/3)..."}));
  EXPECT_EQ(observer.lastRange, 2000 + kTailMs);
  EXPECT_EQ(source.FailedBlocks(), 0);
}

TEST_F(OfflineRenderTest, APickupBeforeBarOneStartsTheRenderEarly) {
  RenderPlan plan;
  plan.renderLengthMs = 1000;
  plan.fadeLengthMs = 500;
  SoundBlockSource source({Block(ToneBytes(0.3), -250), Block(ToneBytes(0.2), 500)}, plan);

  ASSERT_EQ(Render(source), RenderOutcome::Rendered);
  Wave out = ReadWave(wave);
  ASSERT_TRUE(out.ok);
  // With a fade-out there is no tail; the file starts at -250 ms.
  EXPECT_EQ(out.Frames(), StepsFrames(-250, 1000));
  // File frame 0 is at -250 ms, so the first 250 ms of the file is the pickup, and the block at
  // 500 ms sounds at 750 ms in the file.
  EXPECT_GT(out.Rms(0, 250), 0.1);
  EXPECT_LT(out.Rms(350, 750), 1e-4);
  EXPECT_GT(out.Rms(750, 950), 0.05);
}

TEST_F(OfflineRenderTest, TheEndFadeBringsTheMixDown) {
  RenderPlan plan;
  plan.renderLengthMs = 2000;
  plan.fadeLengthMs = 1000;
  SoundBlockSource source({Block(ToneBytes(2.0), 0)}, plan);

  ASSERT_EQ(Render(source), RenderOutcome::Rendered);
  Wave out = ReadWave(wave);
  ASSERT_TRUE(out.ok);
  double full = out.Rms(0, 1000);
  // 1500 ms is halfway through a 1000 ms fade that starts at 1000 ms. The level there is expected
  // at half the unfaded level, within 10%.
  EXPECT_NEAR(out.Rms(1450, 1550), full / 2, full * 0.1);
  EXPECT_LT(out.Rms(1900, 2000), full * 0.15);
}

TEST_F(OfflineRenderTest, TheSignalSoundComesFirstAndAMissingOneFailsWithoutAFile) {
  const std::string signal = dir.File("cm.dll");
  ASSERT_TRUE(export_test::WriteToneWave(signal, 0.5));
  RenderPlan plan;
  plan.renderLengthMs = 1000;
  plan.fadeLengthMs = 100;
  SoundBlockSource source({Block(ToneBytes(0.2), 500)}, plan);

  ASSERT_EQ(Render(source, signal), RenderOutcome::Rendered);
  Wave out = ReadWave(wave);
  ASSERT_TRUE(out.ok);
  // The 0.5 s signal sound is 50 steps placed ahead of the song, so the block at 500 ms appears at
  // 1000 ms in the file.
  EXPECT_EQ(out.Frames(), 50 * kFramesPerStep + StepsFrames(0, 1000));
  EXPECT_GT(out.Rms(0, 500), 0.1);
  EXPECT_LT(out.Rms(550, 1000), 1e-4);
  EXPECT_GT(out.Rms(1000, 1200), 0.1);

  // Deletes the earlier output so the stat check below proves the failed render wrote no file.
  std::remove(wave.c_str());
  EXPECT_EQ(Render(source, dir.File("missing/cm.dll")), RenderOutcome::SignalMissing);
  struct stat info {};
  EXPECT_NE(stat(wave.c_str(), &info), 0);
}

TEST_F(OfflineRenderTest, CancellingRemovesTheWaveAndMarksTheRunCancelled) {
  RenderPlan plan;
  plan.renderLengthMs = 5000;
  SoundBlockSource source({Block(ToneBytes(1.0), 0)}, plan);
  // Asks for cancellation when progress reaches 1000 ms of a 5000 ms render. The last position
  // must then stay under 1100.
  observer.cancelAt = 1000;

  EXPECT_EQ(Render(source), RenderOutcome::Cancelled);
  // After the request the run state ends as kRunCancelledOrFailed, not as the asked-for value.
  EXPECT_EQ(runState.load(), kRunCancelledOrFailed);
  EXPECT_LT(observer.lastPosition, 1100);
  struct stat info {};
  EXPECT_NE(stat(wave.c_str(), &info), 0);
}

// Sounds decoded once ahead sound the same as streams decoded while mixing.
TEST_F(OfflineRenderTest, DecodingAheadChangesNothingHeard) {
  RenderPlan plan;
  plan.renderLengthMs = 1000;
  plan.fadeLengthMs = 100;
  sound::SharedBytes shared = ToneBytes(0.4);
  // The same bytes back two blocks, at 0 and 300 ms. Each lasts 0.4 s, so they overlap from 300 to
  // 400 ms.
  std::vector<SoundBlock> blocks = {Block(shared, 0), Block(shared, 300), Block(ToneBytes(0.2), 700)};
  SoundBlockSource streamed(blocks, plan);
  ASSERT_EQ(Render(streamed), RenderOutcome::Rendered);
  Wave reference = ReadWave(wave);
  SoundBlockSource decoded(blocks, plan, DecodeAhead::Yes);
  ASSERT_EQ(Render(decoded), RenderOutcome::Rendered);
  Wave out = ReadWave(wave);
  ASSERT_TRUE(reference.ok && out.ok);
  ASSERT_EQ(out.Frames(), reference.Frames());
  double worst = 0;
  for (size_t i = 0; i < out.samples.size(); ++i) worst = std::max(worst, std::fabs(double(out.samples[i] - reference.samples[i])));
  // Streamed and decoded-ahead output may differ by under three 16-bit quantisation steps.
  EXPECT_LT(worst, 3.0 / 32768);
  EXPECT_GT(out.Rms(350, 400), 0.2);  // the two instances of the shared sound overlap here
}

TEST_F(OfflineRenderTest, NothingToRenderFails) {
  RenderPlan plan;
  // A zero render length leaves nothing to render, and the outcome is Failed.
  plan.renderLengthMs = 0;
  SoundBlockSource source({Block(ToneBytes(0.1), 0)}, plan);
  EXPECT_EQ(Render(source), RenderOutcome::Failed);
}

}  // namespace
}  // namespace exporting
