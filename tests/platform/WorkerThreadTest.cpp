/*
 * Tests for WorkerThread, which calls the start hook, then the message hook for each posted
 * message, then the exit hook. Journal records every hook call with its thread id under a mutex,
 * so the order can be compared after Join. The tests cover posting before Start and after Join,
 * quit ids, shutdown in the destructor, thread timers, and results handed back to an EventLoop.
 */
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EventLoop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
// The message hook uses this id to tell work items from other messages.
constexpr uint32_t kWork = kUserMessage + 5;

// What the hooks saw, in order, and on which thread.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;

  void Add(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
    threads.push_back(std::this_thread::get_id());
  }
  WorkerThread::Hooks Hooks() {
    return {[this] { Add("start"); },
            [this](uint32_t m, uintptr_t w, intptr_t) {
              // A work message is logged with its wParam, for example "work2". Any other message
              // is logged with its id, so the quit message appears as "message" followed by
              // kThreadQuitMessage.
              Add(m == kWork ? "work" + std::to_string(w) : "message" + std::to_string(m));
            },
            [this] { Add("exit"); }};
  }
};

TEST(WorkerThread, HooksAndMessagesRunInOrderOnTheWorkerAndQuitEndsIt) {
  Journal journal;
  WorkerThread worker("test-worker");
  EXPECT_FALSE(worker.PostThreadMessage(kWork, 0));  // no queue before Start
  ASSERT_TRUE(worker.Start(journal.Hooks()));
  EXPECT_FALSE(worker.Start(journal.Hooks()));
  // Posted right after Start: kept, and handled after the start hook.
  for (uintptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(worker.PostThreadMessage(kWork, i));
  ASSERT_TRUE(worker.PostQuit());
  worker.PostThreadMessage(kWork, 99);  // behind the quit: dropped
  worker.Join();

  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.PostThreadMessage(kWork, 4));
  const std::vector<std::string> expected = {
      "start", "work1", "work2", "work3", "message" + std::to_string(kThreadQuitMessage), "exit"};
  EXPECT_EQ(journal.events, expected);
  for (std::thread::id id : journal.threads) {
    EXPECT_EQ(id, journal.threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(WorkerThread, EndsOnlyOnItsOwnQuitMessage) {
  constexpr uint32_t kEndLink = kUserMessage + 3000;
  Journal journal;
  // The second argument sets the id that ends this worker. PostQuit sends kEndLink, and
  // kThreadQuitMessage is handled like any other message.
  WorkerThread worker("link", kEndLink);
  ASSERT_TRUE(worker.Start(journal.Hooks(), ThreadPriority::BelowNormal));
  ASSERT_TRUE(worker.PostThreadMessage(kThreadQuitMessage));  // just a message here
  // The task runs on the worker without calling the message hook, since the journal shows "task"
  // and no extra message entry.
  ASSERT_TRUE(worker.PostTask([&] { journal.Add("task"); }));
  ASSERT_TRUE(worker.PostQuit());
  worker.Join();
  const std::vector<std::string> expected = {"start", "message" + std::to_string(kThreadQuitMessage),
                                             "task", "message" + std::to_string(kEndLink), "exit"};
  EXPECT_EQ(journal.events, expected);
}

TEST(WorkerThread, DestructorStopsAndJoinsTheThread) {
  Journal journal;
  {
    WorkerThread worker("short-lived");
    ASSERT_TRUE(worker.Start(journal.Hooks()));
    ASSERT_TRUE(worker.PostThreadMessage(kWork, 1));
  }
  // The journal is read unlocked because the destructor has joined the worker.
  ASSERT_FALSE(journal.events.empty());
  EXPECT_EQ(journal.events.back(), "exit");
}

TEST(WorkerThread, ThreadTimerReachesTheMessageHandler) {
  std::atomic<int> ticks{0};
  WorkerThread worker("ticking");
  ASSERT_FALSE(worker.SetTimer(1, 5));  // not running yet
  ASSERT_TRUE(worker.Start({{}, [&](uint32_t m, uintptr_t w, intptr_t) {
                              if (m == kTimerMessage && w == 7) ++ticks;
                            }, {}}));
  ASSERT_TRUE(worker.SetTimer(7, 5));
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (ticks < 3 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(2ms);
  EXPECT_GE(ticks.load(), 3);
  EXPECT_TRUE(worker.KillTimer(7));
  worker.Stop();
}

TEST(WorkerThread, ResultsTravelBackToTheUiLoopAsPostedTasks) {
  EventLoop ui;
  std::vector<int> results;
  WorkerThread worker("squarer");
  ASSERT_TRUE(worker.Start({{}, [&](uint32_t m, uintptr_t w, intptr_t) {
                              if (m != kWork) return;
                              const int square = static_cast<int>(w * w);
                              // results is touched only when ui runs the posted task on this
                              // thread, so it needs no lock.
                              ui.PostTask([&results, square] { results.push_back(square); });
                            }, {}}));
  for (uintptr_t i = 1; i <= 4; ++i) worker.PostThreadMessage(kWork, i);
  // The order 1, 4, 9, 16 shows that messages and the tasks they post keep their posting order.
  ASSERT_TRUE(ui.RunUntil([&] { return results.size() == 4; }, kPatience));
  EXPECT_EQ(results, (std::vector<int>{1, 4, 9, 16}));
  EXPECT_FALSE(worker.IsCurrentThread());
  worker.Stop();
}

}  // namespace
}  // namespace platform
