// The preview player on its own sound system: requests replacing each other,
// cancels, the start position and its fallback, the volume, and playback
// from a package that is still arriving, heard through the WAV writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "content/SoundPackageCipher.h"
#include "engine/CPrePlayThread.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/SoundCache.h"
#include "sound/SoundTestKit.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using services::PreviewFetchResult;

// Records what the player asked for and what it told the UI.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> fetched;
  std::vector<int> states;

  PreviewStateSink Sink() {
    return [this](int state) {
      std::lock_guard lock(mutex);
      states.push_back(state);
      changed.notify_all();
    };
  }
  bool WaitForState(int state, int count = 1, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout,
                            [&] { return std::count(states.begin(), states.end(), state) >= count; });
  }
  int Count(int state) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(states.begin(), states.end(), state));
  }
};

// A stand-in for the stream server's transfer: places the plain package
// chunk by chunk (in the package's order: rotated tail first) with a pause
// between chunks, starting the preview after `startAfter` chunks. A gate
// can hold the transfer until the test opens it.
struct SlowFetcher {
  std::vector<std::uint8_t> plain;
  size_t startAfter = 0;  // 0: where the real fetcher starts
  std::chrono::milliseconds perChunk{2};
  Recorder* recorder = nullptr;
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool gateOpen = true;

  void Close() {
    std::lock_guard lock(gateMutex);
    gateOpen = false;
  }
  void Open() {
    {
      std::lock_guard lock(gateMutex);
      gateOpen = true;
    }
    gateChanged.notify_all();
  }

  PreviewFetchFunction Function() {
    return [this](const services::PreviewFetchRequest& request, const services::PreviewFetchHooks& hooks) {
      {
        std::lock_guard lock(recorder->mutex);
        recorder->fetched.push_back(request.name);
      }
      {
        std::unique_lock lock(gateMutex);
        while (!gateOpen) {
          if (hooks.cancelled()) return PreviewFetchResult::Cancelled;
          gateChanged.wait_for(lock, 5ms);
        }
      }
      int startMs = 0, endMs = 0;
      std::sscanf(request.startAndEnd.c_str(), "%d\x07%d", &startMs, &endMs);
      auto buffer = std::make_shared<services::ProgressiveSoundBuffer>(plain.size());
      const size_t chunks = (plain.size() + content::kCipherChunk - 1) / content::kCipherChunk;
      bool started = false;
      for (size_t i = 0; i < chunks; ++i) {
        if (hooks.cancelled()) {
          buffer->Abandon();
          return PreviewFetchResult::Cancelled;
        }
        const size_t offset = content::PlainOffsetOfChunk(i, plain.size());
        const size_t length = std::min(content::kCipherChunk, plain.size() - offset);
        buffer->PlaceChunk(i, std::string_view(reinterpret_cast<const char*>(plain.data()) + offset, length));
        if (i + 1 == (startAfter != 0 ? startAfter : services::PreviewStartChunk(startMs))) {
          started = true;
          hooks.startPreview(buffer, startMs, endMs);
        }
        std::this_thread::sleep_for(perChunk);
      }
      if (!started) hooks.startPreview(buffer, startMs, endMs);
      return PreviewFetchResult::Started;
    };
  }
};

std::vector<std::uint8_t> Tone(double seconds) {
  return soundtest::Encode(soundtest::Sine(440, seconds, 0.5f), soundtest::Container::Ogg);
}

// Noise encodes to many chunks, so a preview starts while most of the
// package is still to come.
std::vector<std::uint8_t> Noise(double seconds) {
  soundtest::Signal signal = soundtest::Silence(seconds);
  std::uint32_t state = 12345;
  for (float& sample : signal.samples) {
    state = state * 1664525u + 1013904223u;
    sample = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.6f;
  }
  return soundtest::Encode(signal, soundtest::Container::Ogg);
}

// Seconds of the capture whose 10 ms windows are clearly not silent.
double AudibleSeconds(const soundtest::Heard& heard) {
  int windows = 0;
  for (size_t first = 0; first + 441 <= heard.Frames(); first += 441)
    if (heard.Rms(0, first, 441) > 0.02) ++windows;
  return windows / 100.0;
}

class PreviewPlayerTest : public ::testing::Test {
 protected:
  void StartPlayer(PreviewFetchFunction fetch, PreviewOutput output = {sound::OutputType::NoSound, {}}) {
    player = std::make_unique<CPrePlayThread>(std::move(fetch), recorder.Sink());
    ASSERT_TRUE(player->Start(output));
  }
  // The player busy fetching "first.rbf" from a fetcher held closed.
  void StartBusyFetchingFirst(SlowFetcher& fetcher) {
    fetcher.recorder = &recorder;
    fetcher.plain = Tone(0.3);
    fetcher.Close();
    StartPlayer(fetcher.Function());
    if (HasFatalFailure()) return;
    player->RequestPreview("first.rbf", "", "");
    while (player->FetchCount() < 1) std::this_thread::sleep_for(1ms);
  }
  void WaitIdle() {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((player->IsBusy() || player->HasPending()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
  }

  testing_support::TempDir dir;
  Recorder recorder;
  std::unique_ptr<CPrePlayThread> player;
};

TEST_F(PreviewPlayerTest, PlaysFromItsStartWhilePackageArrivesAndFallsBackToZeroPastTheEnd) {
  // Start 500 ms into 1.5 s of sound: about 1 s is heard. A start past the
  // end of the sound plays the whole sound. The package arrives over a few
  // hundred ms, most of it after the preview started.
  struct Case {
    const char* startAndEnd;
    double audible;
  } cases[] = {{"500\x07" "1500", 1.0}, {"9000\x07" "9500", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startAndEnd);
    SlowFetcher fetcher;
    fetcher.recorder = &recorder;
    fetcher.plain = Noise(1.5);
    ASSERT_GT(fetcher.plain.size(), 10 * content::kCipherChunk);
    fetcher.perChunk = 10ms;
    const std::string wav = dir.path() + "/preview.wav";
    StartPlayer(fetcher.Function(), {sound::OutputType::WavWriter, wav});
    player->RequestPreview("a.rbf", c.startAndEnd, "");
    ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started)));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(c.audible * 1000) + 300));
    EXPECT_FALSE(player->IsPlaying()) << "a preview ends with its sound";
    player->Stop();
    const soundtest::Heard heard = soundtest::ReadWav(wav);
    EXPECT_NEAR(AudibleSeconds(heard), c.audible, 0.06);
    recorder.states.clear();
  }
}

TEST_F(PreviewPlayerTest, VolumeScalesThePreview) {
  double peaks[2] = {0, 0};
  const int volumes[2] = {1000, 250};
  for (int i = 0; i < 2; ++i) {
    SlowFetcher fetcher;
    fetcher.recorder = &recorder;
    fetcher.plain = Tone(0.4);
    const std::string wav = dir.path() + "/volume" + std::to_string(i) + ".wav";
    StartPlayer(fetcher.Function(), {sound::OutputType::WavWriter, wav});
    player->SetVolume(volumes[i]);
    player->RequestPreview("a.rbf", "0\x07" "0", "");
    ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started), i + 1));
    std::this_thread::sleep_for(600ms);
    player->Stop();
    const soundtest::Heard heard = soundtest::ReadWav(wav);
    peaks[i] = heard.Peak(0, 0, heard.Frames());
  }
  ASSERT_GT(peaks[0], 0.2);
  EXPECT_NEAR(peaks[1] / peaks[0], 0.25, 0.03);
}

TEST_F(PreviewPlayerTest, OnlyTheLatestRequestWaitingBehindAFetchIsServed) {
  SlowFetcher fetcher;
  StartBusyFetchingFirst(fetcher);
  player->RequestPreview("second.rbf", "", "");
  player->RequestPreview("third.rbf", "", "");
  player->RequestPreview("", "", "");  // an empty name asks for nothing
  fetcher.Open();
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started), 2));
  WaitIdle();
  std::lock_guard lock(recorder.mutex);
  EXPECT_EQ(recorder.fetched, (std::vector<std::string>{"first.rbf", "third.rbf"}));
}

TEST_F(PreviewPlayerTest, CancelWhileFetchingStopsWithoutPlayingAndTheNextRequestStillPlays) {
  SlowFetcher fetcher;
  StartBusyFetchingFirst(fetcher);
  // What a UI preview command does while the first package still loads.
  player->CancelPreview();
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Stopped)));
  EXPECT_EQ(recorder.Count(static_cast<int>(PreviewState::Started)), 0);
  fetcher.Open();
  player->CancelPreview();
  player->RequestPreview("second.rbf", "", "");
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started)));
  WaitIdle();
  EXPECT_TRUE(player->IsPlaying());
  player->CancelPreview();  // not busy: stops at once
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(player->HasPending());
}

TEST_F(PreviewPlayerTest, CancelDuringTheFetchOfAQueuedRequestServesTheOneAfterIt) {
  // Cancel then request while busy (the order the UI uses): the request that
  // follows the cancel is served once the cancelled fetch returns.
  SlowFetcher fetcher;
  StartBusyFetchingFirst(fetcher);
  player->CancelPreview();
  player->RequestPreview("second.rbf", "", "");
  fetcher.Open();
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started)));
  WaitIdle();
  std::lock_guard lock(recorder.mutex);
  EXPECT_EQ(recorder.fetched, (std::vector<std::string>{"first.rbf", "second.rbf"}));
}

TEST_F(PreviewPlayerTest, CancelWithNothingRunningLeavesNothingPending) {
  SlowFetcher fetcher;
  fetcher.recorder = &recorder;
  StartPlayer(fetcher.Function());
  player->CancelPreview();
  EXPECT_FALSE(player->IsBusy());
  EXPECT_FALSE(player->HasPending());
  EXPECT_EQ(player->FetchCount(), 0);
}

TEST_F(PreviewPlayerTest, HeaderNotYetArrivedPlaysOnceThePackageIsComplete) {
  // Started after the first chunk only (the rotated tail): the stream cannot
  // open yet, so the preview opens when the transfer is done.
  SlowFetcher fetcher;
  fetcher.recorder = &recorder;
  fetcher.plain = Tone(1.0);
  fetcher.startAfter = 1;
  StartPlayer(fetcher.Function());
  player->RequestPreview("a.rbf", "", "");
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started)));
  EXPECT_TRUE(player->IsPlaying());
}

TEST_F(PreviewPlayerTest, PlaysAPackageFromTheSoundCacheThroughTheRealFetcher) {
  const std::vector<std::uint8_t> plain = Tone(0.5);
  const auto package =
      content::EncipherSoundPackage(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  ASSERT_TRUE(package);
  services::PreviewFetchConfig config;
  config.cacheFolder = dir.path() + "/cache";
  config.soundServer = {"127.0.0.1", 9};  // never reached: the package is cached
  const std::string path = services::CachePathFor(config.cacheFolder, "pack/a.rbf");
  ASSERT_TRUE(platform::CreateFolderPath(path.substr(0, path.rfind('/'))));
  ASSERT_TRUE(platform::WriteFileAtomically(path, *package));
  StartPlayer(MakePreviewFetcher(config));
  player->RequestPreview("pack/a.rbf", "0\x07" "500", "");
  ASSERT_TRUE(recorder.WaitForState(static_cast<int>(PreviewState::Started)));
  EXPECT_EQ(recorder.Count(static_cast<int>(PreviewState::Loading)), 1);
}

}  // namespace
}  // namespace engine
