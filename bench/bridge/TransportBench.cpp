// Press play to the first sound, and seek to sound, on a starting song of the
// content test pack whose blocks are all in the sound cache (the second and
// later plays of a song, as a user meets them).
//
// Timed from the request to the first frame above -80 dBFS in the blocks the
// mixer hands to the WAV-writer output (seen by a measuring unit last on the
// master group, on the mixing thread; the frame's offset in its block is
// added), never from the song clock. Each case
// runs through the transport command object (App_* requests as the movie
// sends them) and against the engine's transport called directly, in the
// same run, on the same core:
// - PlayToSound/0 through App_MusicPlay, /1 PlaybackTransport::Play.
// - SeekToSound/0 through App_MusicPrev (back to the start while playing
//   mid-song), /1 PlaybackTransport::Seek(0) from the same place,
//   /2 Seek into the middle of a part (every block moves in its sound),
//   /3 App_SetCurrentPos to that place when the command object offers it.
// Sound after a seek counts only once the clock shows the new place, so the
// old place's last blocks are not taken for it.
//
// The pack is RIFFBOX_TEST_PACK, else <build>/testpack (built here the first
// time, which takes a few minutes); the reference service runs on loopback.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BridgeTestDoubles.h"
#include "EngineTestSupport.h"
#include "bridge/CFlashUI_Etc.h"
#include "content/ContentDb.h"
#include "contentgen/PackBuilder.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/PlaybackTransport.h"
#include "platform/IniFile.h"
#include "server/ManifestPackageRenderer.h"
#include "server/RiffBoxService.h"
#include "sound/Dsp.h"
#include "sound/System.h"
#include "support/MixTap.h"
#include "sound/Types.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr float kAudible = 1e-4f;  // -80 dBFS

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Watches the mixed blocks for the first audible frame once armed, and counts
// silent blocks in a row (to know the last play has died away).
class SoundWatch final : public bench_support::MixTap {
 public:
  explicit SoundWatch(engine::CMainSyncThread& sync) : sync_(sync) {}

  // Sound counts from mix block `fromBlock` on, while the clock is within
  // [lowMs, highMs].
  void Arm(std::uint64_t fromBlock, int lowMs, int highMs) {
    heardNs_.store(0);
    clockNs_.store(0);
    fromBlock_.store(fromBlock);
    low_.store(lowMs);
    high_.store(highMs);
    armed_.store(true, std::memory_order_release);
  }
  std::int64_t HeardNs() const { return heardNs_.load(std::memory_order_acquire); }
  // The first block after arming that the running clock advanced.
  std::int64_t ClockNs() const { return clockNs_.load(std::memory_order_acquire); }
  int SilentBlocks() const { return silentRun_.load(); }
  std::uint64_t Blocks() const { return blocks_.load(); }

  void OnBlockRealTime(const float* out, unsigned frames) noexcept override {
    const std::int64_t now = NowNs();
    const std::uint64_t block = sound::CurrentMixBlockRealTime();
    blocks_.store(block + 1);
    unsigned first = frames;
    for (unsigned i = 0; i < frames && first == frames; ++i)
      if (std::fabs(out[2 * i]) > kAudible || std::fabs(out[2 * i + 1]) > kAudible) first = i;
    silentRun_.store(first == frames ? silentRun_.load() + 1 : 0);
    if (!armed_.load(std::memory_order_acquire) || block < fromBlock_.load()) return;
    if (clockNs_.load() == 0 && sync_.ClockRunning()) clockNs_.store(now, std::memory_order_release);
    if (first == frames) return;
    const int position = sync_.SongPosition();
    if (position < low_.load() || position > high_.load()) return;
    armed_.store(false);
    heardNs_.store(now + static_cast<std::int64_t>(first * 1e9 / sound::kSampleRate), std::memory_order_release);
  }

 private:
  engine::CMainSyncThread& sync_;
  std::atomic<bool> armed_{false};
  std::atomic<std::uint64_t> fromBlock_{0};
  std::atomic<int> low_{0};
  std::atomic<int> high_{0};
  std::atomic<std::int64_t> heardNs_{0};
  std::atomic<std::int64_t> clockNs_{0};
  std::atomic<int> silentRun_{0};
  std::atomic<std::uint64_t> blocks_{0};
};

fs::path PackFolder() {
  if (const char* folder = std::getenv("RIFFBOX_TEST_PACK"); folder != nullptr && *folder != '\0') return folder;
  return fs::path(RIFFBOX_BINARY_DIR) / "testpack";
}

bool EnsurePack(std::string* error) {
  if (fs::is_regular_file(PackFolder() / "pattern.dat")) return true;
  std::fprintf(stderr, "building the content test pack in %s (once)\n", PackFolder().c_str());
  return contentgen::BuildContentPack(PackFolder(), contentgen::TestPackOptions(), nullptr, error);
}

// The pack's starting song with the most bytes (the most blocks).
fs::path LargestStartingSong() {
  fs::path largest;
  for (const auto& entry : fs::directory_iterator(PackFolder() / "rbw"))
    if (largest.empty() || entry.file_size() > fs::file_size(largest)) largest = entry.path();
  return largest;
}

struct Figures {
  std::vector<double> ms;
  double clockMs = 0;        // summed: request to the clock running
  double callMs = 0;         // summed: the request itself (UI thread)
  double underruns = 0;      // summed: blocks a playing stream had no data
  int missed = 0;
  void Report(benchmark::State& state) const {
    if (ms.empty()) return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    state.counters["mean_ms"] = sum / static_cast<double>(sorted.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["max_ms"] = sorted.back();
    state.counters["clock_start_mean_ms"] = clockMs / static_cast<double>(sorted.size());
    state.counters["request_mean_ms"] = callMs / static_cast<double>(sorted.size());
    state.counters["underrun_blocks_per_start"] = underruns / static_cast<double>(sorted.size());
    state.counters["missed"] = missed;
  }
};

// The service, a core on the WAV writer with the command object, and the
// song loaded until every block is in the cache and armed.
class Rig {
 public:
  Rig() {
    std::string error;
    if (!EnsurePack(&error)) throw std::runtime_error("test pack: " + error);
    content::SetContentFolder(PackFolder().string());
    renderer_ = server::ManifestPackageRenderer::Create(PackFolder(), 2, error);
    if (!renderer_) throw std::runtime_error("renderer: " + error);
    server::ServiceOptions serviceOptions;
    serviceOptions.contentFolder = PackFolder().string();
    serviceOptions.dataFolder = rig_.dir.path() + "/service-data";
    serviceOptions.port = 0;
    serviceOptions.threads = 4;
    service_ = std::make_unique<server::RiffBoxService>(serviceOptions, renderer_.get(), log_);
    if (!service_->Bind(error)) throw std::runtime_error("service: " + error);
    serviceThread_ = std::thread([this] { service_->Run(); });

    engine::EngineOptions options;
    options.loop = &rig_.loop;
    options.settings = rig_.store.get();
    options.messages = rig_.reporter.get();
    options.messageTexts = rig_.catalog.get();
    options.pusher = &rig_.pusher;
    options.soundServer = {"127.0.0.1", service_->port()};
    options.installCrashFilter = false;
    options.raiseProcessPriority = false;
    options.registryPath = rig_.dir.path() + "/registry.ini";
    core_ = std::make_unique<engine::CEngineMain>(options);
    if (!core_->Initialise() || !core_->SoundReady()) throw std::runtime_error("core: " + core_->SoundError());
    watch_ = std::make_unique<SoundWatch>(core_->Sync());
    commands_.SetView(&view_);
    commands_.SetCore(core_.get());
    commands_.SetMessages(rig_.reporter.get());

    const fs::path song = LargestStartingSong();
    const auto bytes = platform::ReadFileBytes(song.string());
    if (!bytes || core_->LoadSongText(*bytes, song::SongDataForm::TextOrProtected) != song::SongLoadStatus::Loaded)
      throw std::runtime_error("the starting song " + song.string() + " did not load");
    std::vector<engine::BlockPlayback*> blocks;
    for (const auto& track : core_->Song().tracks)
      for (const auto& item : track->Items())
        if (auto* block = engine::BlockPlayback::Of(*item); block != nullptr && !item->soundPath.empty())
          blocks.push_back(block);
    const bool settled = rig_.loop.RunUntil(
        [&] { return std::all_of(blocks.begin(), blocks.end(), [](auto* b) { return b->State() >= 2; }); }, 300s);
    if (!settled || !std::all_of(blocks.begin(), blocks.end(), [](auto* b) { return b->IsReady(); }))
      throw std::runtime_error("not every block of the song arrived");
    blockCount_ = blocks.size();
    // Last on the master group: after whatever the song put there.
    if (watch_->Attach(*core_->SoundSystem()) != sound::Result::Ok) throw std::runtime_error("no measuring unit");
    // A user's stop waits 500 ms for the mix to go quiet; the bench waits for
    // silence itself.
    core_->Transport().SetStopSettleMs(10);
  }

  ~Rig() {
    if (core_) {
      StopAndWaitForSilence();
      core_.reset();  // the measuring unit goes with the core's system
    }
    service_->Stop();
    serviceThread_.join();
    std::error_code ignored;
    fs::remove(WavPath(), ignored);
  }

  void Request(const std::string& name, const std::vector<std::string>& args = {}) {
    std::string xml = "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>";
    for (const std::string& arg : args) xml += "<string>" + arg + "</string>";
    commands_.OnFlashCall(xml + "</arguments></invoke>");
  }

  // Stops (if playing), lets the end of play reach the UI, and waits until
  // the mix has been silent for 200 ms. False when it never went quiet.
  bool StopAndWaitForSilence() {
    if (core_->playing) {
      rig_.pusher.Clear();
      core_->Transport().Stop();
      (void)rig_.loop.RunUntil([&] { return !rig_.pusher.Named("Flash_MusicStop").empty(); }, 2s);
    }
    return rig_.loop.RunUntil([&] { return watch_->SilentBlocks() >= 20; }, 5s);
  }

  // Runs the UI loop until the watch heard sound and adds the figures of
  // this start (ms since `startNs`) to `figures`.
  void WaitForSound(std::int64_t startNs, std::uint64_t underrunsBefore, Figures& figures,
                    benchmark::State& state) {
    const std::int64_t requestDoneNs = NowNs();
    if (!rig_.loop.RunUntil([&] { return watch_->HeardNs() != 0; }, 3s)) {
      ++figures.missed;
      return;
    }
    const double ms = static_cast<double>(watch_->HeardNs() - startNs) / 1e6;
    state.SetIterationTime(ms / 1000);
    figures.ms.push_back(ms);
    figures.callMs += static_cast<double>(requestDoneNs - startNs) / 1e6;
    if (watch_->ClockNs() != 0) figures.clockMs += static_cast<double>(watch_->ClockNs() - startNs) / 1e6;
    figures.underruns += static_cast<double>(core_->SoundSystem()->UnderrunCount() - underrunsBefore);
  }
  std::uint64_t Underruns() { return core_->SoundSystem()->UnderrunCount(); }

  // Plays from the start (through the engine) until the clock reaches `ms`.
  bool PlayTo(int ms) {
    core_->Sync().SetSongPosition(0);
    core_->Transport().Play();
    return rig_.loop.RunUntil([&] { return core_->Sync().SongPosition() >= ms; }, 10s);
  }

  engine::CEngineMain& Core() { return *core_; }
  SoundWatch& Watch() { return *watch_; }
  size_t BlockCount() const { return blockCount_; }

 private:
  static fs::path WavPath() {
    return fs::temp_directory_path() / ("riffbox-bench-transport-" + std::to_string(getpid()) + ".wav");
  }
  engine::testing::EngineRig rig_{"SoundOutput=wavwriter\r\nSoundOutputFile=" + WavPath().string() + "\r\n",
                                  engine::testing::RigContent::AlreadyChosen};
  server::ServiceLog log_{server::LogLevel::Error, stderr};
  std::unique_ptr<server::ManifestPackageRenderer> renderer_;
  std::unique_ptr<server::RiffBoxService> service_;
  std::thread serviceThread_;
  std::unique_ptr<engine::CEngineMain> core_;
  std::unique_ptr<SoundWatch> watch_;
  bridge_test::RecordingView view_;
  CFlashUI_Etc commands_;
  size_t blockCount_ = 0;
};

Rig* TheRig(benchmark::State& state) {
  static std::unique_ptr<Rig> rig;
  static std::string failure;
  if (!rig && failure.empty()) {
    try {
      rig = std::make_unique<Rig>();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!rig) state.SkipWithError(failure.c_str());
  return rig.get();
}


void PlayToSound(benchmark::State& state) {
  Rig* rig = TheRig(state);
  if (rig == nullptr) return;
  const bool throughCommand = state.range(0) == 0;
  Figures figures;
  for (auto _ : state) {
    if (!rig->StopAndWaitForSilence()) {
      state.SkipWithError("the mix never went quiet after a stop");
      return;
    }
    rig->Core().Sync().SetSongPosition(0);
    rig->Watch().Arm(rig->Watch().Blocks(), INT_MIN, INT_MAX);
    const std::uint64_t underruns = rig->Underruns();
    const std::int64_t start = NowNs();
    if (throughCommand)
      rig->Request("App_MusicPlay");
    else
      rig->Core().Transport().Play();
    rig->WaitForSound(start, underruns, figures, state);
  }
  (void)rig->StopAndWaitForSilence();
  figures.Report(state);
  state.counters["blocks"] = static_cast<double>(rig->BlockCount());
  state.SetLabel(throughCommand ? "App_MusicPlay" : "engine Play");
}
BENCHMARK(PlayToSound)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

enum SeekWay { kPrevCommand, kEngineToStart, kEngineMidPart, kSetPosCommand };

void SeekToSound(benchmark::State& state) {
  Rig* rig = TheRig(state);
  if (rig == nullptr) return;
  const auto way = static_cast<SeekWay>(state.range(0));
  const engine::SyncTimeline timeline = rig->Core().Sync().Timeline();
  const int part = std::max(timeline.partLengthMs, 1);
  // From 2.5 s in back to the start, or from 1 s in to the middle of part
  // 4 + n (a different place each time).
  const int from = way == kPrevCommand || way == kEngineToStart ? 2500 : 1000;
  Figures figures;
  int n = 0;
  for (auto _ : state) {
    if (!rig->StopAndWaitForSilence() || !rig->PlayTo(from)) {
      state.SkipWithError("the song did not play up to the seek's starting place");
      return;
    }
    const int target = way == kPrevCommand || way == kEngineToStart
                           ? 0
                           : std::min(3 + n % 4, std::max(timeline.partCount - 2, 1)) * part + part / 2;
    ++n;
    // Sound from the new place: the clock within a bar before (a lead-in)
    // and a second after it, two blocks after the request at the earliest.
    rig->Watch().Arm(rig->Watch().Blocks() + 2, target - std::max(timeline.barLengthMs, 10), target + 1000);
    const std::uint64_t underruns = rig->Underruns();
    const std::int64_t start = NowNs();
    switch (way) {
      case kPrevCommand: rig->Request("App_MusicPrev"); break;
      case kEngineToStart:
      case kEngineMidPart: rig->Core().Transport().Seek(target / 1000.0); break;
      case kSetPosCommand:
        rig->Request("App_SetCurrentPos", {std::to_string(target / part), std::to_string(target % part)});
        break;
    }
    if (way == kSetPosCommand && n == 1 && std::abs(rig->Core().Sync().SongPosition() - target) > 1000) {
      state.SkipWithError("the command object offers no App_SetCurrentPos");
      (void)rig->StopAndWaitForSilence();
      return;
    }
    rig->WaitForSound(start, underruns, figures, state);
  }
  (void)rig->StopAndWaitForSilence();
  figures.Report(state);
  static const char* const kLabels[] = {"App_MusicPrev", "engine Seek(0)", "engine Seek(mid-part)",
                                        "App_SetCurrentPos(mid-part)"};
  state.SetLabel(kLabels[way]);
}
BENCHMARK(SeekToSound)
    ->Arg(kPrevCommand)
    ->Arg(kEngineToStart)
    ->Arg(kEngineMidPart)
    ->Arg(kSetPosCommand)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
