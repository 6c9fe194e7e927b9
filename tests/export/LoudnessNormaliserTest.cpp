// Normalising a rendered mix: the result lands on -14 LUFS with its true peak
// at most -1 dBTP as ffmpeg's meter reads it, whether one gain does it or the
// limiter has to hold peaks (transients, peaks between samples); a mix that
// needs no limiting is only scaled; silence passes; cancel leaves no file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "Probe.h"
#include "TempDir.h"
#include "export/LoudnessNormaliser.h"
#include "export/TruePeakLimiter.h"

namespace {

using namespace exporting;

constexpr int kRate = 44100;

class NullObserver : public RenderObserver {
 public:
  void SetText(const std::string&) override {}
  void SetProgress(long long position, long long range) override {
    last = position;
    total = range;
  }
  long long last = 0, total = 0;
};

// A float stereo wave of `seconds` whose frame i is `sample(i)` on both sides.
bool WriteFloatWave(const std::string& path, double seconds, const std::function<float(long long)>& sample) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const long long frames = static_cast<long long>(seconds * kRate);
  std::vector<float> data(static_cast<std::size_t>(frames) * 2);
  for (long long i = 0; i < frames; ++i) data[2 * i] = data[2 * i + 1] = sample(i);
  const bool ok = sf_writef_float(file, data.data(), frames) == frames;
  sf_close(file);
  return ok;
}

double Sine(double hz, long long i, double phase = 0.0) {
  return std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase);
}

struct Mix {
  const char* name;
  std::function<float(long long)> sample;
  bool needsLimiter;
};

TEST(LoudnessNormaliserTest, BringsMixesToTheTargetWithThePeaksHeld) {
  testing_support::TempDir dir;
  const std::vector<Mix> mixes = {
      // -30 LUFS or so with a low crest: one gain up, nothing to limit.
      {"quiet tone", [](long long i) { return static_cast<float>(0.03 * Sine(440, i) + 0.02 * Sine(660, i)); }, false},
      // Far over full scale (the float render keeps it): one gain down.
      {"overloaded tone", [](long long i) { return static_cast<float>(1.8 * Sine(220, i)); }, false},
      // A soft bed with loud clicks every half second: the clicks must be held.
      {"clicks over a pad",
       [](long long i) {
         const float click = (i % (kRate / 2)) < 40 ? 0.95f : 0.0f;
         return static_cast<float>(0.05 * Sine(330, i)) + click;
       },
       true},
      // Short bursts of a quarter-rate sine sampled 45 degrees off its crest:
      // their samples stay under the ceiling after the gain, their true peak
      // (3 dB higher) does not, which only an oversampled detector sees.
      {"peaks between samples",
       [](long long i) {
         const double burst = (i % (kRate / 2)) < 40 ? 0.26 * Sine(kRate / 4.0, i, std::numbers::pi / 4) : 0.0;
         return static_cast<float>(0.05 * Sine(330, i) + burst);
       },
       true},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    const std::string source = dir.File("mix.wav"), target = dir.File("out.wav");
    ASSERT_TRUE(WriteFloatWave(source, 5.0, mix.sample));
    std::atomic<int> runState{kRunStarted};
    NullObserver observer;
    NormaliseReport report;
    ASSERT_EQ(NormaliseWave(source, target, runState, observer, &report), NormaliseOutcome::Done);
    EXPECT_EQ(report.limited, mix.needsLimiter);
    EXPECT_EQ(observer.last, observer.total) << "progress reaches its end";

    const export_test::Loudness measured = export_test::MeasureLoudness(target);
    ASSERT_TRUE(measured.ok);
    EXPECT_NEAR(measured.lufs, kTargetLoudnessLufs, 0.5)
        << "in " << report.inputLufs << " LUFS " << report.inputPeakDbtp << " dBTP, gain " << report.gainDb
        << " dB, out " << report.outputLufs << " LUFS " << report.outputPeakDbtp << " dBTP, passes " << report.passes;
    EXPECT_LE(measured.truePeakDbtp, kTruePeakCeilingDbtp);
    const export_test::WaveSamples out = export_test::ReadWave(target);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.Frames(), 5 * kRate) << "no frame lost or added";
  }
}

TEST(LoudnessNormaliserTest, WithoutLimitingTheMixIsOnlyScaled) {
  testing_support::TempDir dir;
  const std::string source = dir.File("mix.wav"), target = dir.File("out.wav");
  auto tone = [](long long i) { return static_cast<float>(0.05 * Sine(440, i) + 0.03 * Sine(97, i)); };
  ASSERT_TRUE(WriteFloatWave(source, 5.0, tone));
  std::atomic<int> runState{kRunStarted};
  NullObserver observer;
  NormaliseReport report;
  ASSERT_EQ(NormaliseWave(source, target, runState, observer, &report), NormaliseOutcome::Done);
  ASSERT_FALSE(report.limited);
  const double gain = std::pow(10.0, report.gainDb / 20.0);
  const export_test::WaveSamples out = export_test::ReadWave(target);
  ASSERT_TRUE(out.ok);
  double worst = 0.0;
  for (long long i = 0; i < out.Frames(); ++i) worst = std::max(worst, std::fabs(out.samples[2 * i] - gain * tone(i)));
  EXPECT_LT(worst, 1.0 / 32768 + 1e-6) << "the same wave, louder, to 16-bit rounding";
}

TEST(LoudnessNormaliserTest, SilencePassesAndCancelLeavesNoFile) {
  testing_support::TempDir dir;
  const std::string silent = dir.File("silent.wav"), target = dir.File("out.wav");
  ASSERT_TRUE(WriteFloatWave(silent, 2.0, [](long long) { return 0.0f; }));
  std::atomic<int> runState{kRunStarted};
  NullObserver observer;
  ASSERT_EQ(NormaliseWave(silent, target, runState, observer), NormaliseOutcome::Done);
  const export_test::WaveSamples out = export_test::ReadWave(target);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.Frames(), 2 * kRate);
  EXPECT_EQ(out.Rms(0, 2000), 0.0);

  runState = kRunCancelAsked;
  EXPECT_EQ(NormaliseWave(silent, target, runState, observer), NormaliseOutcome::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(target));
  runState = kRunStarted;
  EXPECT_EQ(NormaliseWave(dir.File("missing.wav"), target, runState, observer), NormaliseOutcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(TruePeakLimiterTest, PassesWhatIsUnderTheCeilingUntouchedAndKeepsTheLength) {
  TruePeakLimiter limiter(0.5f);
  std::vector<float> in, out;
  const int frames = 3000;
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(0.3 * Sine(1000, i));
    in.push_back(v);
    in.push_back(-v);
  }
  // In uneven pieces, as a file reader hands them over.
  limiter.Process(in.data(), 7, out);
  limiter.Process(in.data() + 14, frames - 7, out);
  limiter.Flush(out);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t s = 0; s < in.size(); ++s) ASSERT_EQ(out[s], in[s]) << s;
}

}  // namespace
