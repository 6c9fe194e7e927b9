// Listens to the mix through the NRT WAV writer: levels, pan law, block-exact
// starts, pause/mute/stop, the master group, positioning, looping, formats
// and the ownership of sound bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "SoundTestKit.h"

using namespace soundtest;
using sound::Result;

namespace {

// Frames per mixed block, as every expected count assumes: at 44100 Hz one block is 10 ms, so
// Blocks(40) writes 40 × 441 = 17640 frames.
constexpr unsigned kBlock = 441;

TEST(Mixing, ChannelVolumeScalesTheLevel) {
  for (float volume : {1.0f, 0.5f, 0.25f}) {
    NrtRig rig("volume");
    // Play leaves the channel paused here, as the setPaused(false) after it shows, so the volume
    // is in place before any frame is mixed.
    auto* channel = rig.Play(rig.Stream(Encode(Sine(440, 0.5, 0.5f), Container::Wav)));
    ASSERT_EQ(channel->setVolume(volume), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    rig.Blocks(40);
    Heard heard = rig.Finish();
    ASSERT_EQ(heard.sampleRate, 44100);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_EQ(heard.Frames(), 40u * kBlock);
    // A sine of amplitude 0.5 has RMS 0.5/√2 ≈ 0.354, so at volume 0.25 both sides must read about
    // 0.088; the window is all 40 blocks, which lie inside the 0.5 s (22050 frame) tone.
    EXPECT_NEAR(heard.Rms(0, 0, 17640), 0.5 / std::sqrt(2.0) * volume, 0.01) << volume;
    EXPECT_NEAR(heard.Rms(1, 0, 17640), 0.5 / std::sqrt(2.0) * volume, 0.01) << volume;
  }
}

// Stereo sources are balanced: the far side is turned down and the near side stays at 1. Mono
// sources are spread so that left² + right² stays 1 at every pan.
TEST(Mixing, PanLawBalancesStereoAndKeepsPowerForMono) {
  struct Case {
    int sourceChannels;
    float pan;
    double left;
    double right;
  };
  // Gain of each side for mono at centre: 0.707² + 0.707² = 1, so the power equals that of a
  // hard-panned mono source.
  const double half = std::sqrt(0.5);
  const Case cases[] = {
      {2, -1, 1, 0},    {2, 0, 1, 1},       {2, 1, 0, 1},    {2, 0.5f, 0.5, 1},
      {1, -1, 1, 0},    {1, 0, half, half}, {1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    NrtRig rig("pan");
    auto* channel = rig.Play(rig.Stream(Encode(Constant(0.3, 0.5f, c.sourceChannels), Container::Wav)));
    ASSERT_EQ(channel->setPan(c.pan), Result::Ok);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    rig.Blocks(20);
    Heard heard = rig.Finish();
    // The window skips the first block and ends at frame 4851, well inside the 0.3 s constant. The
    // RMS of a constant is its value, so the expected reading is the 0.5 level times the side's
    // gain, e.g. 0.25 on the left at stereo pan 0.5.
    EXPECT_NEAR(heard.Rms(0, 441, 4410), 0.5 * c.left, 0.005) << c.sourceChannels << " ch, pan " << c.pan;
    EXPECT_NEAR(heard.Rms(1, 441, 4410), 0.5 * c.right, 0.005) << c.sourceChannels << " ch, pan " << c.pan;
  }
}

TEST(Mixing, UnpausedChannelStartsExactlyAtTheNextBlock) {
  for (int waitBlocks : {0, 1, 7}) {
    NrtRig rig("start");
    auto* channel = rig.Play(rig.Stream(Encode(Constant(0.5, 0.5f), Container::Wav)));
    rig.Blocks(waitBlocks);
    ASSERT_EQ(channel->setPaused(false), Result::Ok);
    rig.Blocks(5);
    Heard heard = rig.Finish();
    // The first loud frame must land exactly on a block boundary: for waitBlocks 7 that is 7 × 441
    // = 3087, and for 0 it is frame 0, so an unpause never takes effect partway through a block.
    EXPECT_EQ(heard.FirstAbove(0.1f), static_cast<long>(waitBlocks * kBlock)) << waitBlocks;
  }
}

// The paused channel is 0.25 and the muted one 0.5, so the output shows which of them is sounding
// at each point.
TEST(Mixing, PausedAndMutedChannelsAreSilentAndOnlyMutedOnesMoveOn) {
  NrtRig rig("pausemute");
  auto* paused = rig.Play(rig.Stream(Encode(Constant(1.0, 0.25f), Container::Wav)));
  auto* muted = rig.Play(rig.Stream(Encode(Constant(1.0, 0.5f), Container::Wav)));
  ASSERT_EQ(muted->setMute(true), Result::Ok);
  ASSERT_EQ(muted->setPaused(false), Result::Ok);
  rig.Blocks(10);
  bool playing = false;
  ASSERT_EQ(paused->isPlaying(&playing), Result::Ok);
  EXPECT_TRUE(playing) << "a paused channel still holds its sound";
  unsigned mutedPosition = 0, pausedPosition = 0;
  ASSERT_EQ(muted->getPosition(&mutedPosition, sound::TimeUnit::Pcm), Result::Ok);
  ASSERT_EQ(paused->getPosition(&pausedPosition, sound::TimeUnit::Pcm), Result::Ok);
  // While muted, the channel still consumes its sound: 10 blocks advance it 4410 frames. The
  // paused channel stays at 0.
  EXPECT_EQ(mutedPosition, 10 * kBlock);
  EXPECT_EQ(pausedPosition, 0u);
  ASSERT_EQ(muted->setMute(false), Result::Ok);
  rig.Blocks(2);
  ASSERT_EQ(paused->setPaused(false), Result::Ok);
  rig.Blocks(2);
  Heard heard = rig.Finish();
  EXPECT_LT(heard.Peak(0, 0, 10 * kBlock), 1e-4);
  EXPECT_NEAR(heard.Rms(0, 10 * kBlock, 2 * kBlock), 0.5, 0.01);
  // Once both sound, their levels add linearly: 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(heard.Rms(0, 12 * kBlock, 2 * kBlock), 0.75, 0.01);
}

TEST(Mixing, SoundEndsStopsAndStaleHandlesAreRefused) {
  // The second argument gives the rig two channel slots, so a third play below has no slot to
  // take.
  NrtRig rig("end", 2);
  auto* shortSound = rig.Stream(Encode(Constant(0.1, 0.5f), Container::Wav));
  auto* first = rig.Play(shortSound, false);
  rig.Blocks(15);
  bool playing = true;
  ASSERT_EQ(first->isPlaying(&playing), Result::Ok);
  // The 0.1 s sound lasts 4410 frames, or 10 blocks, so it has ended by block 15 and freed its
  // slot.
  EXPECT_FALSE(playing) << "0.1 s sound after 0.15 s";

  // Both slots are free again (ended); two new plays take them.
  auto* longSound = rig.Stream(Encode(Constant(1.0, 0.25f), Container::Wav));
  auto* a = rig.Play(longSound, false);
  auto* b = rig.Play(longSound, false);
  sound::Channel* third = nullptr;
  // With both slots busy, a Free request fails with ChannelAlloc and writes no channel.
  EXPECT_EQ(rig.System().playSound(sound::ChannelIndex::Free, longSound, true, &third), Result::ChannelAlloc);
  EXPECT_EQ(first->setVolume(0), Result::InvalidHandle) << "the first handle's slot went to another sound";
  // Reusing the stale handle must not steal a playing channel.
  sound::Channel* reused = first;
  // Reuse with a handle whose slot now holds another sound is refused with ChannelAlloc, and
  // neither playing channel is disturbed.
  EXPECT_EQ(rig.System().playSound(sound::ChannelIndex::Reuse, shortSound, true, &reused), Result::ChannelAlloc);
  rig.Blocks(2);
  ASSERT_EQ(a->stop(), Result::Ok);
  // A stop shows at once in isPlaying, before the next block is mixed.
  ASSERT_EQ(a->isPlaying(&playing), Result::Ok);
  EXPECT_FALSE(playing);
  rig.Blocks(2);
  ASSERT_EQ(b->isPlaying(&playing), Result::Ok);
  EXPECT_TRUE(playing);
  Heard heard = rig.Finish();
  EXPECT_NEAR(heard.Rms(0, 0, 4410), 0.5, 0.01);
  // From 100 frames after the short sound's end up to block 15, the output must be silent; the
  // window is 6615 − 4510 = 2105 frames.
  EXPECT_LT(heard.Peak(0, 4410 + 100, 15 * kBlock - 4410 - 100), 1e-4);
  EXPECT_NEAR(heard.Rms(0, 15 * kBlock, 2 * kBlock), 0.5, 0.01) << "two channels of 0.25";
  EXPECT_NEAR(heard.Rms(0, 17 * kBlock, 2 * kBlock), 0.25, 0.01) << "one stopped";
}

TEST(Mixing, ReuseKeepsTheChannelAndRestartsTheSound) {
  NrtRig rig("reuse");
  auto* sound = rig.Stream(Encode(SilenceThenSine(0.05, 440, 0.5, 0.5f), Container::Wav));
  // This plays unpaused for 20 blocks (0.2 s), far enough past the 50 ms of silence that a restart
  // is distinguishable from a continuation.
  auto* channel = rig.Play(sound, false);
  rig.Blocks(20);
  sound::Channel* again = channel;
  ASSERT_EQ(rig.System().playSound(sound::ChannelIndex::Reuse, sound, true, &again), Result::Ok);
  // Reuse hands back the same channel object rather than a new one.
  EXPECT_EQ(again, channel);
  // The 99 seed makes sure getPosition really wrote the 0.
  unsigned position = 99;
  ASSERT_EQ(again->getPosition(&position, sound::TimeUnit::Ms), Result::Ok);
  EXPECT_EQ(position, 0u);
  rig.Blocks(1);
  ASSERT_EQ(again->setPaused(false), Result::Ok);
  rig.Blocks(10);
  Heard heard = rig.Finish();
  // The restart begins with the sound's 50 ms of silence again.
  EXPECT_LT(heard.Peak(0, 21 * kBlock, 5 * kBlock - 10), 1e-4);
  EXPECT_GT(heard.Peak(0, 26 * kBlock, 5 * kBlock), 0.4);
}

TEST(Mixing, MasterGroupVolumePauseAndStop) {
  NrtRig rig("master");
  sound::ChannelGroup* master = nullptr;
  ASSERT_EQ(rig.System().getMasterChannelGroup(&master), Result::Ok);
  auto* s = rig.Stream(Encode(Constant(1.0, 0.25f), Container::Wav));
  auto* a = rig.Play(s, false);
  auto* b = rig.Play(s, false);
  rig.Blocks(2);
  // Two channels at 0.25 give 0.5. From here the master volume halves their sum to 0.25.
  ASSERT_EQ(master->setVolume(0.5f), Result::Ok);
  rig.Blocks(2);
  ASSERT_EQ(master->overridePaused(true), Result::Ok);
  rig.Blocks(2);
  bool paused = false;
  // Pausing through the master group is also reported by each channel's own getPaused.
  ASSERT_EQ(a->getPaused(&paused), Result::Ok);
  EXPECT_TRUE(paused);
  ASSERT_EQ(master->overridePaused(false), Result::Ok);
  rig.Blocks(2);
  // Stopping the master stops every channel in it, as b's isPlaying confirms below.
  ASSERT_EQ(master->stop(), Result::Ok);
  rig.Blocks(2);
  bool playing = true;
  ASSERT_EQ(b->isPlaying(&playing), Result::Ok);
  EXPECT_FALSE(playing);
  Heard heard = rig.Finish();
  EXPECT_NEAR(heard.Rms(0, 0, 2 * kBlock), 0.5, 0.01);
  EXPECT_NEAR(heard.Rms(0, 2 * kBlock, 2 * kBlock), 0.25, 0.01);
  EXPECT_LT(heard.Peak(0, 4 * kBlock, 2 * kBlock), 1e-4);
  EXPECT_NEAR(heard.Rms(0, 6 * kBlock, 2 * kBlock), 0.25, 0.01);
  EXPECT_LT(heard.Peak(0, 8 * kBlock, 2 * kBlock), 1e-4);
}

TEST(Mixing, SetPositionStartsInsideTheSoundAndRefusesPastTheEnd) {
  NrtRig rig("position");
  // 500 ms of silence, then a tone: starting at 500 ms is loud at once.
  auto* sound = rig.Stream(Encode(SilenceThenSine(0.5, 1000, 0.5, 0.5f), Container::Wav));
  auto* channel = rig.Play(sound);
  unsigned length = 0;
  ASSERT_EQ(sound->getLength(&length, sound::TimeUnit::Ms), Result::Ok);
  // Length is 500 ms of silence plus 500 ms of tone.
  EXPECT_EQ(length, 1000u);
  // A position past the 1000 ms length is refused, and the channel keeps its earlier position.
  EXPECT_EQ(channel->setPosition(1500, sound::TimeUnit::Ms), Result::InvalidParam);
  ASSERT_EQ(channel->setPosition(500, sound::TimeUnit::Ms), Result::Ok);
  rig.Blocks(3);  // the decoder seeks while the channel waits
  ASSERT_EQ(channel->setPaused(false), Result::Ok);
  rig.Blocks(10);
  unsigned position = 0;
  ASSERT_EQ(channel->getPosition(&position, sound::TimeUnit::Ms), Result::Ok);
  // 10 blocks is 100 ms of play after the 500 ms start.
  EXPECT_EQ(position, 600u);
  // Moving a playing channel back into the silence.
  ASSERT_EQ(channel->setPosition(0, sound::TimeUnit::Ms), Result::Ok);
  rig.Blocks(10);
  Heard heard = rig.Finish();
  // The first 30 frames are about two thirds of a 1000 Hz cycle. A peak above 0.1 there shows
  // playback began in the tone, not in its silence.
  EXPECT_GT(heard.Peak(0, 3 * kBlock, 30), 0.1) << "the tone from the first block";
  EXPECT_NEAR(heard.Rms(0, 3 * kBlock, 10 * kBlock), 0.5 / std::sqrt(2.0), 0.01);
  // Block 13, the first after moving back, is left out. Blocks 14 to 21 must be silent, since they
  // fall in the first 500 ms.
  EXPECT_LT(heard.Peak(0, 14 * kBlock, 8 * kBlock), 1e-4) << "back in the silence";
}

TEST(Mixing, LoopingSoundRepeatsAtItsLength) {
  NrtRig rig("loop");
  // 1000 frames: an impulse at frame 0, silence after.
  Signal one = Impulse(1000.0 / 44100, 0.8f);
  // Looping is asked for through the mode flags; read-in-place memory is requested alongside it.
  auto* sound = rig.Stream(Encode(one, Container::Wav), sound::kModeOpenMemoryPoint | sound::kModeLoopNormal);
  rig.Play(sound, false);
  rig.Blocks(30);
  Heard heard = rig.Finish();
  int impulses = 0;
  for (std::size_t i = 0; i < heard.Frames(); ++i) {
    if (std::abs(heard.At(i, 0)) > 0.5f) {
      EXPECT_EQ(i % 1000, 0u) << "impulse at " << i;
      ++impulses;
    }
  }
  // 30 blocks are 13230 frames, so impulses fall at 0, 1000, …, 13000: 14 of them, each at a
  // multiple of the 1000-frame length.
  EXPECT_EQ(impulses, 14);  // 13230 frames
}

TEST(Mixing, EveryContainerDecodesToTheSameTone) {
  struct Case {
    Container container;
    sound::SoundType type;
    unsigned lengthSlackMs;  // MP3 carries encoder padding
  };
  const Case cases[] = {{Container::Wav, sound::SoundType::Wav, 0},
                        {Container::Ogg, sound::SoundType::OggVorbis, 0},
                        {Container::Flac, sound::SoundType::Flac, 0},
                        {Container::Mp3, sound::SoundType::Mp3, 80}};
  for (const Case& c : cases) {
    NrtRig rig("container");
    auto* sound = rig.Stream(Encode(Sine(440, 1.0, 0.5f), c.container));
    ASSERT_NE(sound, nullptr);
    unsigned length = 0;
    ASSERT_EQ(sound->getLength(&length, sound::TimeUnit::Ms), Result::Ok);
    // Length may exceed 1 s only by the case's slack, which is 0 for every container except MP3.
    EXPECT_GE(length, 1000u) << static_cast<int>(c.container);
    EXPECT_LE(length, 1000u + c.lengthSlackMs) << static_cast<int>(c.container);
    sound::SoundType type{};
    int channels = 0;
    ASSERT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), Result::Ok);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(channels, 2);
    rig.Play(sound, false);
    rig.Blocks(60);
    // The decoder must keep up for every container, with not one block short.
    EXPECT_EQ(rig.System().UnderrunCount(), 0u);
    Heard heard = rig.Finish();
    // The first 100 ms is skipped. The window's 17640 frames end at 22050, inside both the 26460
    // mixed frames and the 1 s tone.
    EXPECT_NEAR(heard.Rms(0, 4410, 17640), 0.5 / std::sqrt(2.0), 0.02) << static_cast<int>(c.container);
  }
}

TEST(Mixing, SharedBytesBackSeveralSoundsAndCallerBytesMayGoAfterRelease) {
  NrtRig rig("ownership");
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(Encode(Constant(1.0, 0.2f), Container::Ogg));
  sound::Sound* a = nullptr;
  sound::Sound* b = nullptr;
  ASSERT_EQ(rig.System().createStream(bytes, sound::kModeDefault, &a), Result::Ok);
  // Both streams hold the same shared bytes, so neither needs its own copy.
  ASSERT_EQ(rig.System().createStream(bytes, sound::kModeDefault, &b), Result::Ok);
  rig.Play(a, false);
  rig.Play(b, false);

  // Caller-owned bytes read in place: freed right after release.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(Encode(Constant(1.0, 0.2f), Container::Ogg));
  sound::CreateSoundExInfo info;
  info.length = static_cast<unsigned>(owned->size());
  sound::Sound* point = nullptr;
  ASSERT_EQ(rig.System().createStream(owned->data(), sound::kModeOpenMemoryPoint, &info, &point), Result::Ok);
  rig.Play(point, false);
  rig.Blocks(10);
  // Release must stop all reading of the caller's bytes before it returns, since they are freed on
  // the next line.
  ASSERT_EQ(point->release(), Result::Ok);
  owned.reset();  // the sanitizer catches any later read
  rig.Blocks(10);
  Heard heard = rig.Finish();
  // Three 0.2 constants sum to 0.6 over blocks 1 to 9. After the release, blocks 11 to 19 hold
  // only the two shared streams, at 0.4.
  EXPECT_NEAR(heard.Rms(0, 441, 9 * kBlock), 0.6, 0.02);
  EXPECT_NEAR(heard.Rms(0, 11 * kBlock, 9 * kBlock), 0.4, 0.02);
}

TEST(Mixing, CopiedBytesMayBeFreedAtOnce) {
  NrtRig rig("copied");
  auto bytes = std::make_unique<std::vector<std::uint8_t>>(Encode(Constant(0.5, 0.3f), Container::Flac));
  sound::CreateSoundExInfo info;
  info.length = static_cast<unsigned>(bytes->size());
  sound::Sound* sound = nullptr;
  // kModeOpenMemory, unlike OpenMemoryPoint, lets the bytes be freed on the next line, before the
  // sound is even played.
  ASSERT_EQ(rig.System().createStream(bytes->data(), sound::kModeOpenMemory, &info, &sound), Result::Ok);
  bytes.reset();
  rig.Play(sound, false);
  rig.Blocks(10);
  EXPECT_NEAR(rig.Finish().Rms(0, 0, 10 * kBlock), 0.3, 0.01);
}

TEST(Mixing, BadBytesAndMissingFilesFailWithTheirCodes) {
  NrtRig rig("bad");
  std::vector<std::uint8_t> junk(4096);
  // A fixed, repeatable filler with no valid header, so the open fails the same way on every run.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  sound::CreateSoundExInfo info;
  info.length = static_cast<unsigned>(junk.size());
  sound::Sound* sound = nullptr;
  EXPECT_EQ(rig.System().createStream(junk.data(), sound::kModeOpenMemoryPoint, &info, &sound), Result::Format);
  // A zero length is refused as InvalidParam, ahead of the Format check the same bytes failed
  // above.
  info.length = 0;
  EXPECT_EQ(rig.System().createStream(junk.data(), sound::kModeOpenMemoryPoint, &info, &sound),
            Result::InvalidParam);
  EXPECT_EQ(rig.System().createSound("/nonexistent/take.wav", sound::kModeSoftware, nullptr, &sound),
            Result::FileNotFound);
  // A 48 kHz file would play at the wrong pitch: refused.
  std::string path = TempPath("rate.wav");
  {
    auto wav = Encode(Sine(440, 0.1, 0.5f), Container::Wav);
    // The WAV rate is a little-endian 32-bit field at bytes 24 to 27. 44100 is 0xAC44, so bytes 26
    // and 27 are already 0 for 48000, and only the low two change.
    wav[24] = 0x80;  // sample rate field: 48000 = 0xBB80
    wav[25] = 0xBB;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
  }
  // The rate mismatch is reported as Format, the same code as undecodable bytes.
  EXPECT_EQ(rig.System().createSound(path.c_str(), sound::kModeSoftware, nullptr, &sound), Result::Format);
  std::filesystem::remove(path);
}

TEST(Mixing, SoundFromAFilePlays) {
  std::string path = TempPath("take.wav");
  {
    auto wav = Encode(Constant(0.5, 0.4f, 1), Container::Wav);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
  }
  NrtRig rig("file");
  sound::Sound* sound = nullptr;
  ASSERT_EQ(rig.System().createSound(path.c_str(), sound::kModeSoftware | sound::kModeUnicode, nullptr, &sound),
            Result::Ok);
  unsigned length = 0;
  ASSERT_EQ(sound->getLength(&length, sound::TimeUnit::Ms), Result::Ok);
  // A 0.5 s mono constant at 44100 Hz is 22050 frames, reported as 500 ms.
  EXPECT_EQ(length, 500u);
  rig.Play(sound, false);
  rig.Blocks(10);
  Heard heard = rig.Finish();
  EXPECT_NEAR(heard.Rms(0, 0, 10 * kBlock), 0.4 * std::sqrt(0.5), 0.01) << "mono at centre: -3 dB";
  std::filesystem::remove(path);
}

TEST(Mixing, SpectrumFindsTheToneInBothChannels) {
  NrtRig rig("spectrum");
  // Bin k of a 128-point window is k x 44100 / 128 Hz.
  const double frequency = 8 * 44100.0 / 128;
  rig.Play(rig.Stream(Encode(Sine(frequency, 0.5, 0.5f), Container::Wav)), false);
  rig.Blocks(5);
  for (int channel = 0; channel < 2; ++channel) {
    float bins[64] = {};
    ASSERT_EQ(rig.System().getSpectrum(bins, 64, channel, sound::FftWindow::Rectangular), Result::Ok);
    EXPECT_EQ(std::max_element(bins, bins + 64) - bins, 8);
    // Bin 8's magnitude matches the tone's 0.5 amplitude, and a far bin such as 20 stays near
    // zero.
    EXPECT_NEAR(bins[8], 0.5, 0.02);
    EXPECT_LT(bins[20], 0.01);
  }
  float bins[64];
  // The output is stereo, so channel index 2 does not exist.
  EXPECT_EQ(rig.System().getSpectrum(bins, 64, 2, sound::FftWindow::Rectangular), Result::InvalidParam);
}

}  // namespace
