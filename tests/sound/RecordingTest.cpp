// Recording into a user PCM16 buffer. Without an input device the system
// records silence of the right length, so this runs headless.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SoundTestKit.h"
#include "sound/LoopbackInput.h"

using namespace soundtest;
using sound::Result;

namespace {

sound::Sound* UserBuffer(sound::System& system, int channels, double seconds) {
  sound::CreateSoundExInfo info;
  // Bytes, not frames: 0.2 s in stereo is 8820 frames × 2 bytes × 2 = 35280.
  info.length = static_cast<unsigned>(seconds * 44100) * 2 * static_cast<unsigned>(channels);
  info.numChannels = channels;
  info.defaultFrequency = 44100;
  info.format = sound::SoundFormat::Pcm16;
  sound::Sound* sound = nullptr;
  EXPECT_EQ(system.createSound(nullptr, sound::kMode2D | sound::kModeSoftware | sound::kModeOpenUser |
                                            sound::kModeAccurateTime,
                               &info, &sound),
            Result::Ok);
  return sound;
}

// Marks every sample with a value that recorded silence never has, so untouched samples stay
// recognisable afterwards.
void Fill(sound::Sound* sound, std::int16_t value) {
  void* data = nullptr;
  unsigned bytes = 0;
  // A length of ~0u locks the whole buffer, and the full byte count comes back in bytes.
  ASSERT_EQ(sound->lock(0, ~0u, &data, nullptr, &bytes, nullptr), Result::Ok);
  auto* samples = static_cast<std::int16_t*>(data);
  for (unsigned i = 0; i < bytes / 2; ++i) samples[i] = value;
  ASSERT_EQ(sound->unlock(data, nullptr, bytes, 0), Result::Ok);
}

TEST(Recording, FillsTheBufferFromSampleZeroAndStopsAtItsEnd) {
  for (int channels : {1, 2}) {
    NrtRig rig("record");
    sound::Sound* buffer = UserBuffer(rig.System(), channels, 0.2);
    sound::SoundType type{};
    sound::SoundFormat format{};
    int gotChannels = 0, bits = 0;
    ASSERT_EQ(buffer->getFormat(&type, &format, &gotChannels, &bits), Result::Ok);
    EXPECT_EQ(format, sound::SoundFormat::Pcm16);
    EXPECT_EQ(gotChannels, channels);
    EXPECT_EQ(bits, 16);
    float frequency = 0;
    ASSERT_EQ(buffer->getDefaults(&frequency, nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(frequency, 44100);
    Fill(buffer, 1234);

    ASSERT_EQ(rig.System().recordStart(buffer, false), Result::Ok);
    bool recording = false;
    ASSERT_EQ(rig.System().isRecording(&recording), Result::Ok);
    EXPECT_TRUE(recording);
    rig.Blocks(10);
    unsigned position = 0;
    ASSERT_EQ(rig.System().getRecordPosition(&position), Result::Ok);
    // 10 blocks of 441 frames are recorded, counted in frames from sample 0.
    EXPECT_EQ(position, 4410u);
    void* data = nullptr;
    unsigned bytes = 0;
    ASSERT_EQ(buffer->lock(0, ~0u, &data, nullptr, &bytes, nullptr), Result::Ok);
    EXPECT_EQ(bytes, 8820u * 2 * static_cast<unsigned>(channels));
    const auto* samples = static_cast<const std::int16_t*>(data);
    EXPECT_EQ(samples[0], 0);
    // Frames 0 to 4409 now hold silence. The sample at index 4410 × channels is the first of frame
    // 4410, which still carries the marker.
    EXPECT_EQ(samples[4410 * channels - 1], 0);
    EXPECT_EQ(samples[4410 * channels], 1234) << "not yet recorded";
    ASSERT_EQ(buffer->unlock(data, nullptr, bytes, 0), Result::Ok);

    // 25 blocks would be 11025 frames, but the buffer holds 8820, so recording halts at its end
    // and isRecording turns false. recordStop still returns Ok afterwards.
    rig.Blocks(15);  // past the 0.2 s buffer: no loop, so it stops
    ASSERT_EQ(rig.System().getRecordPosition(&position), Result::Ok);
    EXPECT_EQ(position, 8820u);
    ASSERT_EQ(rig.System().isRecording(&recording), Result::Ok);
    EXPECT_FALSE(recording);
    ASSERT_EQ(rig.System().recordStop(), Result::Ok);
  }
}

TEST(Recording, LoopWrapsAndStopEndsIt) {
  NrtRig rig("recordloop");
  sound::Sound* buffer = UserBuffer(rig.System(), 2, 0.1);
  ASSERT_EQ(rig.System().recordStart(buffer, true), Result::Ok);
  rig.Blocks(12);
  unsigned position = 0;
  ASSERT_EQ(rig.System().getRecordPosition(&position), Result::Ok);
  // 0.1 s is 4410 frames. 12 blocks are 5292 frames, which wrap once to position 882.
  EXPECT_EQ(position, 12u * 441 - 4410);
  ASSERT_EQ(rig.System().recordStop(), Result::Ok);
  rig.Blocks(2);
  bool recording = true;
  ASSERT_EQ(rig.System().isRecording(&recording), Result::Ok);
  EXPECT_FALSE(recording);
  // Releasing the buffer right after a stop is safe.
  ASSERT_EQ(rig.System().recordStart(buffer, false), Result::Ok);
  ASSERT_EQ(buffer->release(), Result::Ok);
  rig.Blocks(3);
}

TEST(Recording, OnlyUserBuffersRecordOrLock) {
  NrtRig rig("recordbad");
  auto* stream = rig.Stream(Encode(Constant(0.1, 0.1f), Container::Wav));
  EXPECT_EQ(rig.System().recordStart(stream, false), Result::NotUserSound);
  void* data = nullptr;
  unsigned bytes = 0;
  EXPECT_EQ(stream->lock(0, 100, &data, nullptr, &bytes, nullptr), Result::NotUserSound);
  sound::Sound* buffer = UserBuffer(rig.System(), 2, 0.1);
  sound::Channel* channel = nullptr;
  // A user buffer is for recording and locking only; playing it is refused as Unsupported.
  EXPECT_EQ(rig.System().playSound(sound::ChannelIndex::Free, buffer, true, &channel), Result::Unsupported);
  sound::CreateSoundExInfo info;
  info.length = 4410;
  // Three channels are refused; only 1 or 2 are accepted here, the counts UserBuffer is used with.
  info.numChannels = 3;
  sound::Sound* bad = nullptr;
  EXPECT_EQ(rig.System().createSound(nullptr, sound::kModeOpenUser, &info, &bad), Result::InvalidParam);
}

TEST(Recording, NoSoundRecordsSilenceInRealTime) {
  std::unique_ptr<sound::System> system;
  ASSERT_EQ(sound::System_Create(system), Result::Ok);
  ASSERT_EQ(system->setOutput(sound::OutputType::NoSound), Result::Ok);
  ASSERT_EQ(system->setRecordDriver(0), Result::Ok);
  ASSERT_EQ(system->init(8, 0, nullptr), Result::Ok);
  // 5 s of buffer cannot fill in the 200 ms wait, so recording is still running when the position
  // is read.
  sound::Sound* buffer = UserBuffer(*system, 2, 5.0);
  ASSERT_EQ(system->recordStart(buffer, false), Result::Ok);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  unsigned position = 0;
  ASSERT_EQ(system->getRecordPosition(&position), Result::Ok);
  EXPECT_GT(position, 0u);
  // Silence arrives in whole blocks even when driven by a real output thread.
  EXPECT_EQ(position % 441, 0u) << "whole blocks";
  ASSERT_EQ(system->recordStop(), Result::Ok);
}

// A record input replaces the silence: the loopback hears the mix, late by
// its delay, in mono and stereo.
TEST(Recording, ARecordInputHearsTheMixLateByItsDelay) {
  for (int channels : {1, 2}) {
    NrtRig rig("recordloopback");
    // The loopback returns the mix 300 frames late.
    sound::LoopbackInput loopback(300);
    ASSERT_EQ(rig.System().setRecordInput(&loopback), Result::Ok);
    sound::Sound* buffer = UserBuffer(rig.System(), channels, 0.1);
    Fill(buffer, 1234);
    sound::Channel* impulse = rig.Play(rig.Stream(Encode(Impulse(0.05, 0.5f), Container::Wav)), true);
    ASSERT_EQ(impulse->setPaused(false), Result::Ok);
    ASSERT_EQ(rig.System().recordStart(buffer, false), Result::Ok);
    rig.Blocks(4);
    void* data = nullptr;
    unsigned bytes = 0;
    ASSERT_EQ(buffer->lock(0, ~0u, &data, nullptr, &bytes, nullptr), Result::Ok);
    const auto* samples = static_cast<const std::int16_t*>(data);
    std::vector<long> loud;
    for (unsigned frame = 0; frame < 4 * 441; ++frame)
      if (std::abs(samples[frame * static_cast<unsigned>(channels)]) > 1000) loud.push_back(frame);
    ASSERT_EQ(loud.size(), 1u) << channels << " channels";
    // The impulse, played at frame 0, is recorded at frame 300, the loopback's delay.
    EXPECT_EQ(loud[0], 300) << channels << " channels";
    // The first sample after the 4 recorded blocks still carries the marker.
    EXPECT_EQ(samples[4 * 441 * channels], 1234) << "not past the recorded blocks";
    ASSERT_EQ(buffer->unlock(data, nullptr, bytes, 0), Result::Ok);
  }
}

}  // namespace
