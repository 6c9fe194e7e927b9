// A voice whose decoder falls behind plays silence and then skips what the
// mix went past, so it stays in time with the rest of the song.
#include <gtest/gtest.h>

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

  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 0u) << "nothing decoded yet";
  EXPECT_EQ(block[0], 0.0f);
  while (voice.FillOne()) {
  }
  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 441u);
  EXPECT_NEAR(block[0], 441.0 / 44100, 1e-4) << "the first 441 frames were skipped";
  EXPECT_EQ(voice.PositionFrames(), 882);

  voice.RequestSeek(0);
  voice.DropStaleRealTime();  // as the mixer does each block: old chunks go back to the decoder
  while (voice.FillOne()) {
  }
  EXPECT_EQ(voice.ReadRealTime(block.data(), 441), 441u);
  EXPECT_NEAR(block[0], 0.0, 1e-4) << "a seek starts where asked, with no debt";
  EXPECT_FALSE(voice.Ended());
}

}  // namespace
