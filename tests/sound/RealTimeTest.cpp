// The mixing path must not allocate. This binary counts every allocation
// made inside a real-time section (sound::RealTimeSection, entered by the
// mixer for each block) and drives the mixer through every kind of change.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "SoundTestKit.h"
#include "sound/RealTimeSection.h"

namespace {
// Counts allocations made while the calling thread is inside a real-time section. It is atomic
// because operator new may be called from any thread.
std::atomic<long> realTimeAllocations{0};

// Size 0 is rounded up to 1 so that new(0) still returns a distinct non-null pointer. On failure
// it throws bad_alloc, as a throwing new must.
void* CountedAllocate(std::size_t size) {
  if (sound::IsInRealTimeSection()) realTimeAllocations.fetch_add(1);
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// Replacing the global operators routes every allocation in this binary, library included, through
// the counter.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
// The nothrow forms count in the same way but return null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (sound::IsInRealTimeSection()) realTimeAllocations.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every form frees with std::free, matching the malloc in the allocating forms.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace soundtest;
using sound::Result;

namespace {

// A unit that allocates nothing. It copies length × channels samples when the channel counts
// match; otherwise it leaves out unwritten.
Result PassThrough(sound::Dsp&, const float* in, float* out, unsigned length, int inChannels, int outChannels) {
  if (inChannels == outChannels) std::copy(in, in + length * static_cast<unsigned>(inChannels), out);
  return Result::Ok;
}

Result Allocating(sound::Dsp&, const float*, float*, unsigned, int, int) {
  // One allocation per call, so each mixed block adds exactly one to the count.
  delete new int(1);  // what a careless callback might do
  return Result::Ok;
}

TEST(RealTime, MixingAllocatesNothingWhateverTheControlThreadsDo) {
  NrtRig rig("realtime");
  sound::ChannelGroup* master = nullptr;
  ASSERT_EQ(rig.System().getMasterChannelGroup(&master), Result::Ok);
  sound::DspDescription clock;
  clock.read = &PassThrough;
  sound::Dsp* clockUnit = nullptr;
  ASSERT_EQ(rig.System().createDSP(clock, &clockUnit), Result::Ok);
  ASSERT_EQ(master->addDSP(clockUnit), Result::Ok);
  sound::Dsp* reverb = nullptr;
  ASSERT_EQ(rig.System().createDSPByType(10, &reverb), Result::Ok);
  ASSERT_EQ(master->addDSP(reverb), Result::Ok);

  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(Encode(Sine(330, 1.0, 0.1f), Container::Ogg));
  std::vector<sound::Channel*> channels;
  // Twelve channels share one set of bytes, each with a unit of a different type (1 to 12) on it.
  for (int type = 1; type <= 12; ++type) {
    sound::Sound* sound = nullptr;
    ASSERT_EQ(rig.System().createStream(bytes, sound::kModeDefault, &sound), Result::Ok);
    channels.push_back(rig.Play(sound));
    sound::Dsp* dsp = nullptr;
    ASSERT_EQ(rig.System().createDSPByType(type, &dsp), Result::Ok);
    ASSERT_EQ(channels.back()->addDSP(dsp), Result::Ok);
  }
  sound::CreateSoundExInfo info;
  // 44100 frames would be 176400 bytes of stereo PCM16, so 176400 bytes of buffer hold 44100
  // stereo PCM16 frames, i.e. 1 s; recording runs alongside the mix for the whole loop.
  info.length = 44100 * 4;
  info.numChannels = 2;
  info.format = sound::SoundFormat::Pcm16;
  sound::Sound* take = nullptr;
  ASSERT_EQ(rig.System().createSound(nullptr, sound::kModeOpenUser, &info, &take), Result::Ok);
  ASSERT_EQ(rig.System().recordStart(take, false), Result::Ok);

  // Each block applies one of six kinds of change, rotating over the twelve channels, so every
  // control path is touched while mixing continues.
  for (int block = 0; block < 150; ++block) {
    sound::Channel* channel = channels[static_cast<std::size_t>(block) % channels.size()];
    switch (block % 6) {
      case 0: ASSERT_EQ(channel->setPaused(false), Result::Ok); break;
      case 1: ASSERT_EQ(channel->setVolume(0.5f), Result::Ok); break;
      case 2: ASSERT_EQ(channel->setPan(-0.5f), Result::Ok); break;
      case 3: ASSERT_EQ(channel->setMute(block % 4 == 0), Result::Ok); break;
      case 4: (void)channel->setPosition(200, sound::TimeUnit::Ms); break;
      case 5: ASSERT_EQ(reverb->setParameter(0, static_cast<float>(block % 10) / 10), Result::Ok); break;
    }
    // Midway through, a channel is stopped and replaced by a new stream, and the master volume
    // changes.
    if (block == 100) {
      ASSERT_EQ(channels[0]->stop(), Result::Ok);
      channels[0] = rig.Play(rig.Stream(Encode(Sine(440, 0.5, 0.1f), Container::Ogg)), false);
      ASSERT_EQ(master->setVolume(0.8f), Result::Ok);
    }
    rig.Blocks(1);
  }
  EXPECT_EQ(rig.System().UnderrunCount(), 0u);
  EXPECT_EQ(realTimeAllocations.load(), 0);
  // At least 150 blocks were mixed, so the zero count covers every block of the loop.
  EXPECT_GT(rig.System().BlocksMixed(), 149u);

  // The check itself works: a unit that allocates is caught.
  sound::DspDescription careless;
  careless.read = &Allocating;
  sound::Dsp* bad = nullptr;
  ASSERT_EQ(rig.System().createDSP(careless, &bad), Result::Ok);
  ASSERT_EQ(master->addDSP(bad), Result::Ok);
  rig.Blocks(2);
  // Two blocks with the careless unit give exactly two counted allocations, so the zero above is a
  // real measurement.
  EXPECT_EQ(realTimeAllocations.load(), 2);
}

}  // namespace
