// Streams over a byte source: the same sound as from memory when every byte
// is there, a sound that simply ends where the bytes stop when the rest
// never comes, and reads that wait for bytes arriving on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "SoundTestKit.h"
#include "sound/ByteSource.h"

namespace {

using namespace soundtest;

// Serves `bytes` up to a limit that another thread may raise; reads past the
// limit wait for it (or give up when `final`).
class GatedSource : public sound::ByteSource {
 public:
  explicit GatedSource(std::vector<std::uint8_t> bytes, std::size_t limit)
      : bytes_(std::move(bytes)), limit_(limit) {}
  std::size_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::size_t offset, void* out, std::size_t count) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return final_ || offset + count <= limit_; });
    const std::size_t end = std::min({offset + count, limit_, bytes_.size()});
    if (offset >= end) return 0;
    std::memcpy(out, bytes_.data() + offset, end - offset);
    return end - offset;
  }
  void Raise(std::size_t limit, bool final = false) {
    {
      std::lock_guard lock(mutex_);
      limit_ = limit;
      final_ = final;
    }
    changed_.notify_all();
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t limit_;
  bool final_ = false;
};

double HeardRms(NrtRig& rig, sound::Sound* sound, int blocks) {
  EXPECT_NE(sound, nullptr);
  rig.Play(sound, false);
  rig.Blocks(blocks);
  const Heard heard = rig.Finish();
  return heard.Rms(0, 0, heard.Frames());
}

TEST(ByteSourceStreamTest, ACompleteSourcePlaysLikeBytesInMemory) {
  const auto bytes = Encode(Sine(440, 0.5, 0.5f), Container::Ogg);
  NrtRig fromMemory("source_memory");
  const double memory = HeardRms(fromMemory, fromMemory.Stream(bytes), 60);
  NrtRig fromSource("source_full");
  sound::Sound* sound = nullptr;
  auto source = std::make_shared<GatedSource>(bytes, bytes.size());
  ASSERT_EQ(fromSource.System().createStream(source, sound::kModeSoftware, &sound), sound::Result::Ok);
  unsigned length = 0;
  sound->getLength(&length, sound::TimeUnit::Ms);
  EXPECT_EQ(length, 500u);
  EXPECT_NEAR(HeardRms(fromSource, sound, 60), memory, memory * 0.01);

  NrtRig empty("source_empty");
  auto none = std::make_shared<GatedSource>(std::vector<std::uint8_t>{}, 0);
  EXPECT_EQ(empty.System().createStream(none, sound::kModeSoftware, &sound), sound::Result::InvalidParam);
  (void)empty.Finish();
}

TEST(ByteSourceStreamTest, ReadsWaitForBytesFromAnotherThreadAndASourceThatStopsEndsTheSound) {
  const auto bytes = Encode(Sine(440, 1.0, 0.5f), Container::Wav);
  const std::size_t half = bytes.size() / 2;
  // Arriving later: the decoder waits, the sound plays whole.
  {
    NrtRig rig("source_late");
    auto source = std::make_shared<GatedSource>(bytes, 4096);
    std::thread feeder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      source->Raise(bytes.size());
    });
    sound::Sound* sound = nullptr;
    EXPECT_EQ(rig.System().createStream(source, sound::kModeSoftware, &sound), sound::Result::Ok);
    rig.Play(sound, false);
    rig.Blocks(110);
    feeder.join();
    const Heard heard = rig.Finish();
    EXPECT_GT(heard.Rms(0, 44100 * 9 / 10, 441), 0.3) << "the end of the sound is heard";
  }
  // Never arriving: the sound ends where the bytes stop.
  {
    NrtRig rig("source_cut");
    auto source = std::make_shared<GatedSource>(bytes, half);
    source->Raise(half, true);
    sound::Sound* sound = nullptr;
    ASSERT_EQ(rig.System().createStream(source, sound::kModeSoftware, &sound), sound::Result::Ok);
    rig.Play(sound, false);
    rig.Blocks(110);
    const Heard heard = rig.Finish();
    EXPECT_GT(heard.Rms(0, 44100 / 4, 441), 0.3);
    EXPECT_LT(heard.Peak(0, 44100 * 6 / 10, 44100 * 4 / 10), 0.001);
  }
}

TEST(ByteSourceStreamTest, ZeroPaddedOggPackagesKeepTheirLength) {
  // Sound packages pad the Ogg stream with zeros to a multiple of 8.
  for (int extra : {0, 3, 7}) {
    SCOPED_TRACE(extra);
    auto bytes = Encode(Sine(440, 0.5, 0.5f), Container::Ogg);
    bytes.resize(bytes.size() + static_cast<std::size_t>(extra), 0);
    NrtRig rig("padded_ogg");
    sound::Sound* fromMemory = rig.Stream(bytes);
    sound::Sound* fromSource = nullptr;
    ASSERT_EQ(rig.System().createStream(std::make_shared<GatedSource>(bytes, bytes.size()), sound::kModeSoftware,
                                        &fromSource),
              sound::Result::Ok);
    unsigned memoryMs = 0, sourceMs = 0;
    fromMemory->getLength(&memoryMs, sound::TimeUnit::Ms);
    fromSource->getLength(&sourceMs, sound::TimeUnit::Ms);
    EXPECT_EQ(memoryMs, 500u);
    EXPECT_EQ(sourceMs, 500u);
    EXPECT_GT(HeardRms(rig, fromMemory, 60), 0.3);
  }
}

}  // namespace
