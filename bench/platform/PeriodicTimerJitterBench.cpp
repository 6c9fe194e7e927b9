// Jitter of the 10 ms scheduler tick. Each side runs for RIFFBOX_JITTER_SECONDS
// (default 10) and records its wake-up times; jitter is |interval - 10 ms|.
// The reference, measured in the same run, is the naive loop the timer
// replaces: std::this_thread::sleep_for(10 ms) back to back. Counters:
//   *_p50_us, *_p99_us   jitter percentiles, microseconds
//   *_drift_ms           how far the last tick is from start + n x 10 ms
//   p50_ratio, p99_ratio timer jitter / reference jitter (lower is better)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/PeriodicTimer.h"

namespace {

using Clock = std::chrono::steady_clock;
// The initialisation compiles only if the timer's tick converts to microseconds without loss, and
// every deviation below is measured against this same value.
constexpr std::chrono::microseconds kPeriod = platform::PeriodicTimer::kSchedulerTick;

// Holds one side's result: jitter percentiles in microseconds and the end drift in milliseconds,
// all zero when no tick was recorded.
struct Jitter {
  double p50Us = 0;
  double p99Us = 0;
  double driftMs = 0;
};

// Unset, non-numeric, zero or negative text falls back to 10 s, since atoi yields 0 for text it
// cannot read: "abc" gives 10 s, "3" gives 3 s.
std::chrono::seconds MeasureDuration() {
  const char* text = std::getenv("RIFFBOX_JITTER_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 10);
}

// Takes the values by copy because nth_element reorders them; the index is floor(fraction × size)
// clamped to the last element, so 1000 values at 0.99 pick index 990 and 5 values pick index 4.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index];
}

Jitter Summarise(const std::vector<Clock::time_point>& ticks, Clock::time_point start) {
  std::vector<double> deviations;
  deviations.reserve(ticks.size());
  Clock::time_point previous = start;
  for (Clock::time_point tick : ticks) {
    // The first interval runs from start, so it includes the delay before the first wake-up, not
    // just the gap between ticks.
    const std::chrono::duration<double, std::micro> interval = tick - previous;
    deviations.push_back(std::abs(interval.count() - static_cast<double>(kPeriod.count())));
    previous = tick;
  }
  Jitter jitter;
  jitter.p50Us = Percentile(deviations, 0.50);
  jitter.p99Us = Percentile(deviations, 0.99);
  if (!ticks.empty()) {
    // The ideal time of the n-th tick is start + n periods: 1000 ticks at 10 ms put it at start +
    // 10 s, and a last tick at 10.25 s gives a drift of +250 ms.
    const auto ideal = start + static_cast<long>(ticks.size()) * kPeriod;
    jitter.driftMs = std::chrono::duration<double, std::milli>(ticks.back() - ideal).count();
  }
  return jitter;
}

// Sixteen spare slots beyond duration / period: 10 s at 10 ms gives 1016.
size_t ExpectedTicks(std::chrono::seconds duration) { return static_cast<size_t>(duration / kPeriod) + 16; }

// Each sleep starts only after the previous wake-up, so every oversleep adds to the drift; the
// time is checked before sleeping, so the last tick can land up to one period past the duration.
Jitter MeasureSleepLoop(std::chrono::seconds duration) {
  std::vector<Clock::time_point> ticks;
  ticks.reserve(ExpectedTicks(duration));
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < duration) {
    std::this_thread::sleep_for(kPeriod);
    ticks.push_back(Clock::now());
  }
  return Summarise(ticks, start);
}

Jitter MeasurePeriodicTimer(std::chrono::seconds duration) {
  // Sized up front so the callback never reallocates while the main thread holds the vector; ticks
  // beyond this capacity are dropped.
  std::vector<Clock::time_point> ticks(ExpectedTicks(duration));
  std::atomic<size_t> count{0};
  platform::PeriodicTimer timer;
  const Clock::time_point start = Clock::now();
  // The callback captures locals by reference, so the timer must be stopped before they leave
  // scope; it writes the slot first and then publishes the count with release.
  timer.Start(kPeriod, [&] {
    const size_t index = count.load(std::memory_order_relaxed);
    if (index < ticks.size()) {
      ticks[index] = Clock::now();
      count.store(index + 1, std::memory_order_release);
    }
  });
  std::this_thread::sleep_for(duration);
  timer.Stop();
  // The acquire load pairs with the callback's release store, so only slots already written are
  // kept.
  ticks.resize(count.load(std::memory_order_acquire));
  return Summarise(ticks, start);
}

void BM_PeriodicTimerJitter(benchmark::State& state) {
  const std::chrono::seconds duration = MeasureDuration();
  Jitter reference;
  Jitter timer;
  // Both sides run inside the single iteration, so one run takes about twice the duration and the
  // counters hold that iteration's values.
  for (auto _ : state) {
    reference = MeasureSleepLoop(duration);
    timer = MeasurePeriodicTimer(duration);
  }
  state.counters["sleep_for_p50_us"] = reference.p50Us;
  state.counters["sleep_for_p99_us"] = reference.p99Us;
  state.counters["sleep_for_drift_ms"] = reference.driftMs;
  state.counters["timer_p50_us"] = timer.p50Us;
  state.counters["timer_p99_us"] = timer.p99Us;
  state.counters["timer_drift_ms"] = timer.driftMs;
  // A zero reference jitter gives a ratio of 0 instead of dividing by zero; a timer p99 of 200 us
  // against a reference of 800 us gives 0.25.
  state.counters["p50_ratio"] = reference.p50Us > 0 ? timer.p50Us / reference.p50Us : 0;
  state.counters["p99_ratio"] = reference.p99Us > 0 ? timer.p99Us / reference.p99Us : 0;
}
BENCHMARK(BM_PeriodicTimerJitter)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
