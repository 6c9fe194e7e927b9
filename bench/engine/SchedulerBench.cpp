// The scheduler tick with a full song (1200 blocks: 40 tracks x 30 parts,
// every block loaded on a paused channel), against a reference that only
// reads 1200 load states; and the spread of block start times while both
// cores are kept busy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/BlockPlayback.h"
#include "engine/CStatic_Track.h"
#include "engine/PlaybackScheduler.h"
#include "engine/PlaybackTransport.h"

namespace {

using engine::testing::EngineRig;
using engine::testing::WavBytes;

// AddTrack is expected to create one item per part, since items are indexed by part.
// UpdateTimeline must run before partLengthMs is read. A single byte buffer is shared by every
// block.
struct Song {
  EngineRig rig;
  std::unique_ptr<engine::CEngineMain> core;

  Song(int tracks, int parts, int bpm, const char* beatsPerBar) {
    core = rig.MakeEngine();
    auto& style = core->Song().header.style;
    style.bpm = bpm;
    style.beatsPerBar = beatsPerBar;
    style.barsPerPart = "1";
    for (int i = 0; i < parts; ++i) core->Song().AppendPart("1", "C", "");
    core->Timeline().UpdateTimeline();
    auto bytes = std::make_shared<const std::string>(WavBytes(4410));
    const int partLength = core->Sync().Timeline().partLengthMs;
    for (int t = 0; t < tracks; ++t) {
      engine::TrackRequest plan;
      plan.trackId = std::to_string(1 + t % 8);
      const int index = core->Timeline().AddTrack(plan);
      CData_Track& track = *core->Song().tracks[static_cast<size_t>(index)];
      for (int p = 0; p < parts; ++p) {
        CData_Song& item = *track.Items()[static_cast<size_t>(p)];
        item.soundPath = "bench/block.rbf";
        engine::BlockPlayback& block = core->Players().Attach(item, track);
        core->Players().LoadBlock(block, bytes);
        item.position = p * partLength;
      }
    }
  }
  // Shuts the core down before its members, and the rig, are destroyed.
  ~Song() { core->Shutdown(); }
};

void BM_SchedulerTick1200Blocks(benchmark::State& state) {
  Song song(40, 30, 120, "4");
  engine::PlaybackScheduler& scheduler = song.core->Scheduler();
  engine::CMainSyncThread& sync = song.core->Sync();
  const int songEnd = sync.Timeline().songEndMs;
  // The scheduler ticks as it would during playback. This is undone after the timed loop.
  sync.SetRunning(true);
  int position = 0;
  std::chrono::nanoseconds ticks{0};
  for (auto _ : state) {
    // Each tick covers a fresh 10 ms window that wraps at the song end. Only the Tick call itself
    // is timed, not the position setup.
    position = (position + 10) % songEnd;
    scheduler.SetLastTickPosition(position - 10);
    sync.SetSongPosition(position);
    const auto begin = std::chrono::steady_clock::now();
    scheduler.Tick(engine::TickMode::Normal);
    ticks += std::chrono::steady_clock::now() - begin;
  }
  sync.SetRunning(false);

  // Reference: the least a scan can do, one load-state read per block.
  std::vector<std::atomic<int>> states(1200);
  // Every entry equals the value being counted, so each read adds to ready and none can be
  // skipped.
  for (auto& each : states) each.store(2);
  const auto begin = std::chrono::steady_clock::now();
  int ready = 0;
  // Uses the tick loop's iteration count, so the two per-tick averages are directly comparable.
  for (int64_t i = 0; i < state.iterations(); ++i) {
    for (const auto& each : states) ready += each.load(std::memory_order_acquire) == 2;
    benchmark::DoNotOptimize(ready);
  }
  const auto reference = std::chrono::steady_clock::now() - begin;
  const double perTickUs = std::chrono::duration<double, std::micro>(ticks).count() / state.iterations();
  const double referenceUs = std::chrono::duration<double, std::micro>(reference).count() / state.iterations();
  state.counters["tick_us"] = perTickUs;
  state.counters["reference_us"] = referenceUs;
  state.counters["tick_over_reference"] = perTickUs / referenceUs;
  // A value above 1 means a tick takes longer than 200 µs.
  state.counters["tick_over_200us_target"] = perTickUs / 200.0;
}
BENCHMARK(BM_SchedulerTick1200Blocks)->Unit(benchmark::kMicrosecond);

// Blocks every 100 ms for 3 s, played for real (no-sound output) while two
// threads spin; the lateness of each start (position past the block's start
// when it was unpaused) in ms. Reference: the same run on an idle machine.
void MeasureLateness(benchmark::State& state, bool loaded) {
  std::vector<int> lateness;
  for (auto _ : state) {
    // Four tracks over 30 parts of 100 ms give 120 block starts in 3 s.
    Song song(4, 30, 600, "1");  // part = 100 ms
    std::atomic<bool> spin{loaded};
    std::vector<std::thread> burners;
    for (int i = 0; i < 2 && loaded; ++i)
      burners.emplace_back([&] {
        // volatile keeps the spinning arithmetic from being optimised away.
        volatile double x = 1;
        while (spin.load(std::memory_order_relaxed)) x = std::sqrt(x + 1);
      });
    // With no tail, the stop event follows the song end directly.
    song.core->Scheduler().SetTailAfterEndMs(0);
    song.core->Transport().Play();
    // Runs until the stop event has been pushed, or gives up after 10 s.
    song.rig.loop.RunUntil([&] { return !song.rig.pusher.Named("Flash_MusicStop").empty(); },
                           std::chrono::seconds(10));
    spin = false;
    for (auto& burner : burners) burner.join();
    // Each iteration overwrites the list, so only the last run's starts are reported.
    lateness = song.core->Scheduler().StartLateness();
  }
  double sum = 0, squares = 0;
  int worst = 0;
  for (int value : lateness) {
    sum += value;
    squares += static_cast<double>(value) * value;
    worst = std::max(worst, value);
  }
  // Dividing by 1 when the list is empty makes the counters 0 rather than NaN.
  const double n = lateness.empty() ? 1 : static_cast<double>(lateness.size());
  state.counters["starts"] = static_cast<double>(lateness.size());
  state.counters["late_mean_ms"] = sum / n;
  // Population variance computed as mean of squares minus squared mean; max guards against a tiny
  // negative from rounding. For example, {2, 4} gives 10 - 9 = 1, so a stddev of 1.
  state.counters["late_stddev_ms"] = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
  state.counters["late_max_ms"] = worst;
}

void BM_StartLatenessIdle(benchmark::State& state) { MeasureLateness(state, false); }
void BM_StartLatenessLoaded(benchmark::State& state) { MeasureLateness(state, true); }
// Each benchmark plays the song exactly once.
BENCHMARK(BM_StartLatenessIdle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLatenessLoaded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
