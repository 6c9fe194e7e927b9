// A voice whose decoder falls behind plays silence and then skips what the
// mix went past, so it stays in time with the rest of the song; it tells
// when the data from its latest seek on is decoded (playback start waits
// for that, so a start is not cut short).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SoundTestKit.h"
#include "sound/SndfileReader.h"
#include "sound/Voice.h"

using namespace soundtest;

namespace {

TEST(Voice, LateDecodingSkipsTheMissedFramesAndASeekForgetsThem) {
  // A ramp: sample i holds i / frames, so a frame's value tells its position.
  Signal ramp = Silence(1.0, 1);
  for (std::size_t i = 0; i < ramp.samples.size(); ++i)
    ramp.samples[i] = static_cast<float>(i) / static_cast<float>(ramp.samples.size());
  const auto bytes = Encode(ramp, Container::Flac);
  std::unique_ptr<sound::SndfileReader> reader;
  ASSERT_EQ(sound::SndfileReader::OpenMemory(bytes.data(), bytes.size(), reader), sound::Result::Ok);
  sound::Voice voice(std::move(reader), nullptr, false, 4);
  std::vector<float> block(2 * 441);

  EXPECT_FALSE(voice.SeekDecoded()) << "nothing decoded yet";
  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 0u) << "nothing decoded yet";
  EXPECT_EQ(block[0], 0.0f);
  while (voice.FillOne()) {
  }
  EXPECT_TRUE(voice.SeekDecoded());
  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 441u);
  EXPECT_NEAR(block[0], 441.0 / 44100, 1e-4) << "the first 441 frames were skipped";
  EXPECT_EQ(voice.PositionFrames(), 882);

  voice.RequestSeek(0);
  EXPECT_FALSE(voice.SeekDecoded()) << "what is decoded lies before the seek";
  voice.DropStaleRealTime();  // as the mixer does each block: old chunks go back to the decoder
  while (voice.FillOne()) {
  }
  EXPECT_TRUE(voice.SeekDecoded());
  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 441u);
  EXPECT_NEAR(block[0], 0.0, 1e-4) << "a seek starts where asked, with no debt";
  EXPECT_FALSE(voice.Ended());
}

// A voice armed long before it plays holds two chunks and no decoder; when
// the mix reaches it, it goes on exactly where the primed chunks ended.
class ParkedVoice : public testing::TestWithParam<Container> {};

TEST_P(ParkedVoice, WaitsWithTwoChunksAndNoDecoderThenPlaysOnSeamlessly) {
  const Signal tone = Sine(440.0, 2.0, 0.5);
  const auto bytes = Encode(tone, GetParam());
  std::unique_ptr<sound::SndfileReader> reference;
  ASSERT_EQ(sound::SndfileReader::OpenMemory(bytes.data(), bytes.size(), reference), sound::Result::Ok);
  std::vector<float> expected(static_cast<std::size_t>(reference->Frames()) * 2);
  ASSERT_EQ(reference->Read(expected.data(), reference->Frames()), reference->Frames());

  std::unique_ptr<sound::SndfileReader> reader;
  ASSERT_EQ(sound::SndfileReader::OpenMemory(bytes.data(), bytes.size(), reader), sound::Result::Ok);
  const sound::SndfileReader* watched = reader.get();
  sound::Voice voice(std::move(reader), nullptr, false, 8);
  while (voice.FillOne()) {
  }
  EXPECT_EQ(voice.ChunksMade(), sound::Voice::kPrimeChunks);
  EXPECT_TRUE(watched->Parked());

  std::vector<float> heard;
  std::vector<float> block(2 * 441);
  bool decodedWhilePlaying = false;
  while (!voice.Ended() && heard.size() < expected.size() + block.size()) {
    const unsigned got = voice.ReadRealTime(block.data(), 441);
    heard.insert(heard.end(), block.begin(), block.begin() + 2 * got);
    while (voice.FillOne()) {
    }
    decodedWhilePlaying |= !watched->Parked();
  }
  EXPECT_TRUE(decodedWhilePlaying);
  EXPECT_TRUE(watched->Parked()) << "a voice at its end holds no decoder";
  EXPECT_EQ(voice.ChunksMade(), 8u) << "a playing voice decodes a full pool ahead";
  ASSERT_EQ(heard.size(), expected.size());
  float worst = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) worst = std::max(worst, std::abs(heard[i] - expected[i]));
  EXPECT_LT(worst, 1e-6f) << "the resumed decoder continues at the parked frame";
}

INSTANTIATE_TEST_SUITE_P(Containers, ParkedVoice, testing::Values(Container::Ogg, Container::Flac, Container::Wav),
                         [](const testing::TestParamInfo<Container>& info) {
                           return info.param == Container::Ogg ? "Ogg" : info.param == Container::Flac ? "Flac" : "Wav";
                         });

}  // namespace
