// Set-up of a system: result texts, format, the order of calls, and the four
// outputs (the device must fail cleanly where there is none).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "SoundTestKit.h"

using namespace soundtest;
using sound::Result;

namespace {

// Every Result in kAllResults needs non-empty text, and insert's second flag turns false when two
// results share a text.
TEST(System, EveryResultHasItsOwnText) {
  std::set<std::string> texts;
  for (Result result : sound::kAllResults) {
    const std::string text = sound::ErrorString(result);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(texts.insert(text).second) << "duplicate text: " << text;
  }
}

TEST(System, FormatIsFixedAtTheMixRateAndSetUpPrecedesInit) {
  std::unique_ptr<sound::System> system;
  ASSERT_EQ(sound::System_Create(system), Result::Ok);
  // 48000 is refused with Format. Only the mix rate, 44100, is accepted below.
  EXPECT_EQ(system->setSoftwareFormat(48000, sound::SoundFormat::Pcm16, 0, 2, sound::Resampler::Linear),
            Result::Format);
  ASSERT_EQ(system->setSoftwareFormat(44100, sound::SoundFormat::Pcm16, 0, 2, sound::Resampler::Linear), Result::Ok);
  int rate = 0, outputs = 0;
  ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &outputs, nullptr, nullptr, nullptr), Result::Ok);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(outputs, 2);
  // rate / 100 is 441 frames, one 10 ms block. The stream buffer is one second of PCM frames.
  ASSERT_EQ(system->setDSPBufferSize(rate / 100, 10), Result::Ok);
  ASSERT_EQ(system->setStreamBufferSize(rate, sound::TimeUnit::Pcm), Result::Ok);
  ASSERT_EQ(system->setSoftwareChannels(2000), Result::Ok);
  ASSERT_EQ(system->setHardwareChannels(8, 8, 8, 8), Result::Ok);
  ASSERT_EQ(system->setPluginPath("plugins"), Result::Ok);

  sound::ChannelGroup* master = nullptr;
  // Before init, the master group cannot be fetched. After init, the same call succeeds.
  EXPECT_EQ(system->getMasterChannelGroup(&master), Result::NotInitialized);
  ASSERT_EQ(system->setOutput(sound::OutputType::NoSound), Result::Ok);
  ASSERT_EQ(system->init(2000, 0, nullptr), Result::Ok);
  // A second init and a change of output after init are both refused with AlreadyInitialized.
  EXPECT_EQ(system->init(2000, 0, nullptr), Result::AlreadyInitialized);
  EXPECT_EQ(system->setOutput(sound::OutputType::Device), Result::AlreadyInitialized);
  unsigned frames = 0;
  ASSERT_EQ(system->getDSPBufferSize(&frames, nullptr), Result::Ok);
  // The 441-frame block set before init is still in force after it.
  EXPECT_EQ(frames, 441u);
  ASSERT_EQ(system->getMasterChannelGroup(&master), Result::Ok);
  EXPECT_NE(master, nullptr);
  EXPECT_EQ(system->release(), Result::Ok);
  // Release twice, and both calls must return Ok.
  EXPECT_EQ(system->release(), Result::Ok) << "a second release is harmless";
}

TEST(System, WavOutputsNeedAFileName) {
  for (auto output : {sound::OutputType::WavWriter, sound::OutputType::WavWriterNrt}) {
    std::unique_ptr<sound::System> system;
    ASSERT_EQ(sound::System_Create(system), Result::Ok);
    ASSERT_EQ(system->setOutput(output), Result::Ok);
    // For both WAV writer outputs, a null file name is InvalidParam and an unwritable folder is
    // OutputInit. A failed init leaves update reporting NotInitialized.
    EXPECT_EQ(system->init(32, 0, nullptr), Result::InvalidParam);
    EXPECT_EQ(system->init(32, 0, "/nonexistent-folder/out.wav"), Result::OutputInit);
    EXPECT_EQ(system->update(), Result::NotInitialized);
  }
}

TEST(System, DeviceOutputFailsCleanlyWithoutADevice) {
  std::unique_ptr<sound::System> system;
  ASSERT_EQ(sound::System_Create(system), Result::Ok);
  ASSERT_EQ(system->setOutput(sound::OutputType::Device), Result::Ok);
  int drivers = -1;
  ASSERT_EQ(system->getNumDrivers(&drivers), Result::Ok);
  // With drivers present, a number 1000 past the list is accepted by setDriver and fails only at
  // init. With none, init must report NoDevice.
  if (drivers > 0) {
    // A machine with sound: a driver number past the list must still fail.
    ASSERT_EQ(system->setDriver(drivers + 1000), Result::Ok);
    EXPECT_EQ(system->init(64, 0, nullptr), Result::InvalidDriver);
  } else {
    const Result result = system->init(64, 0, nullptr);
    EXPECT_EQ(result, Result::NoDevice) << sound::ErrorString(result);
  }
  // The failed system stays usable for a second try on another output.
  sound::Sound* sound = nullptr;
  // After the failed init, creating a sound is NotInitialized. Changing output and driver, then
  // calling init again, succeeds.
  EXPECT_EQ(system->createSound("x.wav", 0, nullptr, &sound), Result::NotInitialized);
  ASSERT_EQ(system->setOutput(sound::OutputType::NoSound), Result::Ok);
  ASSERT_EQ(system->setDriver(0), Result::Ok);
  EXPECT_EQ(system->init(64, 0, nullptr), Result::Ok);
}

TEST(System, NoSoundAndWavWriterArePacedInRealTime) {
  const std::string path = TempPath("realtime.wav");
  std::unique_ptr<sound::System> silent, writer;
  ASSERT_EQ(sound::System_Create(silent), Result::Ok);
  ASSERT_EQ(sound::System_Create(writer), Result::Ok);
  ASSERT_EQ(silent->setOutput(sound::OutputType::NoSound), Result::Ok);
  ASSERT_EQ(writer->setOutput(sound::OutputType::WavWriter), Result::Ok);
  ASSERT_EQ(silent->init(16, 0, nullptr), Result::Ok);
  ASSERT_EQ(writer->init(16, 0, path.c_str()), Result::Ok);
  // Two seconds of constant 0.4 through Ogg, so the level after onset should read about 0.4.
  auto bytes = Encode(Constant(2.0, 0.4f), Container::Ogg);
  sound::CreateSoundExInfo info;
  info.length = static_cast<unsigned>(bytes.size());
  sound::Sound* sound = nullptr;
  sound::Channel* channel = nullptr;
  ASSERT_EQ(writer->createStream(bytes.data(), sound::kModeOpenMemoryPoint, &info, &sound), Result::Ok);
  ASSERT_EQ(writer->playSound(sound::ChannelIndex::Free, sound, false, &channel), Result::Ok);

  // Both counts are read right after start and again after the 400 ms sleep. Only blocks mixed in
  // between are compared.
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t silentBefore = silent->BlocksMixed();
  const std::uint64_t writtenBefore = writer->BlocksMixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::uint64_t silentBlocks = silent->BlocksMixed() - silentBefore;
  const std::uint64_t writtenBlocks = writer->BlocksMixed() - writtenBefore;
  // Elapsed seconds times 100 is the number of 10 ms blocks a paced output can mix. For example,
  // 0.41 s allows at most 41 + 5 blocks, while at least 10 must be mixed.
  const double elapsedBlocks =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * 100;
  // Releasing the writer completes the WAV file before it is read.
  ASSERT_EQ(silent->release(), Result::Ok);
  ASSERT_EQ(writer->release(), Result::Ok);
  // Paced, not free-running: about one block per 10 ms (loose for a busy machine).
  for (std::uint64_t blocks : {silentBlocks, writtenBlocks}) {
    EXPECT_GE(blocks, 10u);
    EXPECT_LE(static_cast<double>(blocks), elapsedBlocks + 5);
  }
  Heard heard = ReadWav(path);
  // The file holds every block the writer mixed, including those before the measurement, at 441
  // frames each.
  EXPECT_GE(heard.Frames(), (writtenBlocks + writtenBefore) * 441);
  const long first = heard.FirstAbove(0.1f);
  ASSERT_GE(first, 0) << "the sound reached the file";
  // Measures 4410 frames (0.1 s) starting one block after the onset. The tolerance of 0.02 allows
  // for Vorbis loss.
  EXPECT_NEAR(heard.Rms(0, static_cast<std::size_t>(first) + 441, 4410), 0.4, 0.02);
  std::filesystem::remove(path);
}

TEST(System, CpuFiguresAreReported) {
  NrtRig rig("cpu");
  // Twenty blocks of a 0.5 s sine give the mixer real work, so the DSP figure must be above 0 and
  // the total at least that.
  rig.Play(rig.Stream(Encode(Sine(440, 0.5, 0.3f), Container::Ogg)), false);
  rig.Blocks(20);
  float dsp = -1, stream = -1, total = -1;
  ASSERT_EQ(rig.System().getCPUUsage(&dsp, &stream, nullptr, nullptr, &total), Result::Ok);
  EXPECT_GT(dsp, 0);
  EXPECT_GE(stream, 0);
  EXPECT_GE(total, dsp);
}

}  // namespace

namespace {

TEST(System, SoundsReleasedWhileStreamsDecodeAndMixInRealTime) {
  std::unique_ptr<sound::System> system;
  ASSERT_EQ(sound::System_Create(system), Result::Ok);
  ASSERT_EQ(system->setOutput(sound::OutputType::NoSound), Result::Ok);
  ASSERT_EQ(system->init(64, 0, nullptr), Result::Ok);
  // Caller-owned bytes read in place by the decoder workers: each release
  // must end every read before it returns (the sanitizer checks the frees).
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> bytes;
  std::vector<sound::Sound*> sounds;
  std::vector<sound::Channel*> channels;
  for (int i = 0; i < 16; ++i) {
    // Each byte vector sits behind a unique_ptr, so its data pointer survives growth of the outer
    // vector and can be freed on its own. Frequencies run 200, 250, and so on up to 950 Hz.
    bytes.push_back(std::make_unique<std::vector<std::uint8_t>>(Encode(Sine(200 + 50 * i, 3.0, 0.05f), Container::Ogg)));
    sound::CreateSoundExInfo info;
    info.length = static_cast<unsigned>(bytes.back()->size());
    sound::Sound* sound = nullptr;
    sound::Channel* channel = nullptr;
    ASSERT_EQ(system->createStream(bytes.back()->data(), sound::kModeOpenMemoryPoint | sound::kModeLoopNormal, &info,
                                   &sound),
              Result::Ok);
    ASSERT_EQ(system->playSound(sound::ChannelIndex::Free, sound, false, &channel), Result::Ok);
    sounds.push_back(sound);
    channels.push_back(channel);
  }
  for (int i = 0; i < 16; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Seeks to 0, 100, and so on up to 1500 ms, then releases at once. The 5 ms sleep lets the
    // mixer run between voices.
    ASSERT_EQ(channels[i]->setPosition(static_cast<unsigned>(100 * i), sound::TimeUnit::Ms), Result::Ok);
    ASSERT_EQ(sounds[i]->release(), Result::Ok);
    // The caller's bytes are freed right after release.
    bytes[i].reset();
    bool playing = true;
    ASSERT_EQ(channels[i]->isPlaying(&playing), Result::Ok);
    // The handle of a released sound's channel still answers, and reports not playing.
    EXPECT_FALSE(playing);
  }
  int playing = -1;
  ASSERT_EQ(system->getChannelsPlaying(&playing), Result::Ok);
  // Once all 16 sounds are released, no channel is playing.
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(system->release(), Result::Ok);
}

}  // namespace
