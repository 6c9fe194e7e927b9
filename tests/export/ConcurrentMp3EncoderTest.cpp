// MP3 encoding beside the render: fed block by block from a wave file that
// is still being written, it must give what encoding the finished file
// gives, and leave nothing behind when abandoned or cancelled.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "Probe.h"
#include "TempDir.h"
#include "export/ConcurrentMp3Encoder.h"
#include "export/RenderSource.h"
#include "export/WaveTomp3.h"
#include "sound/WavFileWriter.h"

namespace exporting {
namespace {

// Texts handed to every encode in this file; the first test reads the title and the artist back
// from the MP3's tags.
const EncodeTexts kTexts{"Song", "http://127.0.0.1/", "user01", "RiffBox"};
// 441 frames is a hundredth of a second at 44100 Hz, so 700 blocks make 7 seconds of audio and 300
// blocks make 3 seconds.
constexpr unsigned kBlock = 441;

// Decoded samples of an MP3 (both sides, interleaved) through libsndfile.
std::vector<float> DecodeMp3(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> samples;
  if (file == nullptr) return samples;
  samples.resize(static_cast<size_t>(info.frames) * info.channels);
  // The second resize trims the buffer to the frames actually read, so a short read gives fewer
  // samples rather than trailing zeros.
  samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)) * info.channels);
  sf_close(file);
  return samples;
}

class ConcurrentMp3EncoderTest : public ::testing::Test {
 protected:
  // Writes `blocks` blocks of a tone into the wave as a render does, telling
  // the encoder after each one.
  void WriteBlocks(sound::WavFileWriter& writer, ConcurrentMp3Encoder* encoder, unsigned blocks) {
    std::vector<float> block(2 * kBlock);
    // `written` is a fixture field and is not reset here, so the tone's phase and the count passed
    // to FramesWritten carry on across calls; the third block ever written reports 3 × 441 = 1323
    // frames.
    for (unsigned b = 0; b < blocks; ++b, ++written) {
      for (unsigned i = 0; i < kBlock; ++i) {
        const double t = static_cast<double>(written * kBlock + i) / 44100.0;
        // The two sides get different tones (330 Hz left, 495 Hz right), so swapped or mixed
        // channels would show in the comparison.
        block[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330 * t));
        block[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 495 * t));
      }
      // ASSERT_EQ in a void helper returns only from the helper, not from the test that called it.
      ASSERT_EQ(writer.Write(block.data(), kBlock), sound::Result::Ok);
      // The encoder hears of a block only after the writer has accepted it, so the count never
      // covers frames still missing from the wave.
      if (encoder != nullptr) encoder->FramesWritten(static_cast<std::uint64_t>(written + 1) * kBlock);
    }
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // Sorting makes the comparison with an expected list independent of the directory's own order.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir dir;
  std::string wave = dir.File("render.wav");
  unsigned written = 0;
  std::atomic<int> runState{kRunStarted};
};

TEST_F(ConcurrentMp3EncoderTest, EncodesWhatTheFinishedWaveWouldGive) {
  const std::string beside = dir.File("beside.mp3"), after = dir.File("after.mp3");
  sound::WavFileWriter writer;
  ASSERT_EQ(writer.Open(wave), sound::Result::Ok);
  // Same bitrate and rate as the reference encode below, so the two results can be compared sample
  // for sample.
  ConcurrentMp3Encoder encoder(beside, wave, kTexts, 128, 44100);
  ASSERT_TRUE(encoder.Start());
  WriteBlocks(writer, &encoder, 700);
  // The wave is closed before Finish, which is given the full total of 700 × 441 = 308700 frames.
  writer.Close();
  ASSERT_TRUE(encoder.Finish(700 * kBlock, runState, nullptr));
  ASSERT_TRUE(WaveTomp3(after, wave, kTexts, 128, 44100, nullptr));

  const std::vector<float> a = DecodeMp3(beside), b = DecodeMp3(after);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  double difference = 0, level = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference += (a[i] - b[i]) * (a[i] - b[i]);
    level += b[i] * b[i];
  }
  // The error energy must stay below 1e-4 of the signal energy, about -40 dB.
  EXPECT_LT(difference / level, 1e-4) << "the same audio";
  const export_test::Probe probe = export_test::ProbeFile(beside);
  EXPECT_EQ(probe.tags.at("title"), "Song");
  EXPECT_EQ(probe.tags.at("artist"), "user01");
  // 700 × 441 / 44100 = 7.0 seconds, with 0.06 seconds of slack for the encoder's frames.
  EXPECT_NEAR(probe.Duration(), 7.0, 0.06);
}

TEST_F(ConcurrentMp3EncoderTest, AbandonedOrCancelledEncodesLeaveNoFile) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel asked while it finishes" : "abandoned during the render");
    // Each pass restarts the tone at frame 0 in a new wave.
    written = 0;
    sound::WavFileWriter writer;
    ASSERT_EQ(writer.Open(wave), sound::Result::Ok);
    ConcurrentMp3Encoder encoder(dir.File("song.mp3"), wave, kTexts, 128, 44100);
    ASSERT_TRUE(encoder.Start());
    WriteBlocks(writer, &encoder, 300);
    writer.Close();
    if (cancel) {
      runState.store(kRunCancelAsked);
      EXPECT_FALSE(encoder.Finish(300 * kBlock, runState, nullptr));
    } else {
      encoder.Abandon();
    }
    // Only the wave may remain: neither the MP3 nor any temporary file.
    EXPECT_EQ(Files(), std::vector<std::string>{"render.wav"});
    // Restored so that the next pass starts with a run that is not cancelled.
    runState.store(kRunStarted);
  }
}

TEST_F(ConcurrentMp3EncoderTest, ABitrateMp3CannotCarryDoesNotStart) {
  // 100 kbit/s is not a bitrate MP3 can carry, so Start fails before any file is made; the wave
  // was never written either, so the folder stays empty.
  ConcurrentMp3Encoder encoder(dir.File("song.mp3"), wave, kTexts, 100, 44100);
  EXPECT_FALSE(encoder.Start());
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace exporting
