/*
 * Tests for PeriodicTimer. Each test starts a timer whose callback counts ticks in an atomic,
 * polls with WaitFor until enough ticks arrive, then stops the timer and checks what happened. The
 * tests cover refusing a second Start and a zero period, running callbacks off the calling thread,
 * no ticks after Stop returns, skipping missed deadlines after an overrun, and Stop from inside
 * the callback.
 */
#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = 10ms;
constexpr auto kPatience = 10s;

// Polls every millisecond and gives up after kPatience, so a broken timer fails the test instead
// of hanging it.
bool WaitFor(const std::function<bool()>& done) {
  const auto giveUp = Clock::now() + kPatience;
  while (!done()) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PeriodicTimer, TicksOnItsOwnThreadAndNeverAfterStopReturns) {
  PeriodicTimer timer;
  std::atomic<int> ticks{0};
  std::atomic<bool> onOtherThread{true};
  const std::thread::id testThread = std::this_thread::get_id();
  ASSERT_TRUE(timer.Start(kPeriod, [&] {
    if (std::this_thread::get_id() == testThread) onOtherThread = false;
    ++ticks;
  }));
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_FALSE(timer.Start(kPeriod, [] {}));  // already running
  ASSERT_TRUE(WaitFor([&] { return ticks >= 5; }));
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  const int atStop = ticks;
  // The 50ms sleep spans five periods, so any tick after Stop returned would change the count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, atStop);
  EXPECT_TRUE(onOtherThread);
}

TEST(PeriodicTimer, RefusesANonPositivePeriod) {
  PeriodicTimer timer;
  EXPECT_FALSE(timer.Start(0us, [] {}));
  EXPECT_FALSE(timer.IsRunning());
}

// Deadlines are absolute and missed ones are skipped, so however late the
// thread wakes, the count can never run ahead of elapsed time / period.
TEST(PeriodicTimer, NeverFiresMoreOftenThanThePeriodEvenAfterAnOverrun) {
  PeriodicTimer timer;
  std::atomic<int> ticks{0};
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(timer.Start(kPeriod, [&] {
    if (++ticks == 2) std::this_thread::sleep_for(4 * kPeriod);  // overrun several periods
  }));
  ASSERT_TRUE(WaitFor([&] { return ticks >= 10; }));
  timer.Stop();
  const auto elapsed = Clock::now() - started;
  // For example, with 200ms elapsed at most 200 / 10 + 1 = 21 ticks may have run.
  EXPECT_LE(ticks, elapsed / kPeriod + 1);
  // The 40ms sleep in tick 2 covers four periods, so at least three deadlines must be counted as
  // missed.
  EXPECT_GE(timer.MissedTicks(), 3u);
}

TEST(PeriodicTimer, StopFromInsideTheCallbackEndsTheTimerAndItCanStartAgain) {
  PeriodicTimer timer;
  std::atomic<int> ticks{0};
  ASSERT_TRUE(timer.Start(kPeriod, [&] {
    ++ticks;
    timer.Stop();
  }));
  ASSERT_TRUE(WaitFor([&] { return !timer.IsRunning(); }));
  std::this_thread::sleep_for(3 * kPeriod);
  EXPECT_EQ(ticks, 1);

  std::atomic<int> again{0};
  ASSERT_TRUE(timer.Start(kPeriod, [&] { ++again; }));
  EXPECT_TRUE(WaitFor([&] { return again >= 2; }));
}

}  // namespace
}  // namespace platform
