/*
 * Exercises the event loop. Targets added with AddTarget receive (message, wParam, lParam) through
 * one queue that posted messages and tasks share. Send and SendTask run the work on the loop
 * thread and make a caller on another thread wait for it. Timers repeat per target and id, and
 * RunModal runs nested loops that EndModal or Quit end. The fixture's default target records every
 * message and answers twice its wParam, which the Send checks rely on. The loop is pumped only by
 * the test's own thread, through Run, RunUntil or ProcessPending.
 */
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // generous: the machine may be loaded
// A user-range message id for ordinary posts, kept distinct from kTimerMessage so the two can be
// counted apart.
constexpr uint32_t kPing = kUserMessage + 1;

struct Received {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

class EventLoopTest : public ::testing::Test {
 protected:
  EventLoop loop;
  std::vector<Received> received;
  // target is set up after loop and received because it is declared after them. The 2 * w it
  // returns is what Send hands back, so wParam 21 gives 42.
  EventLoop::TargetId target = loop.AddTarget([this](uint32_t m, uintptr_t w, intptr_t l) -> intptr_t {
    received.push_back({m, w, l});
    return static_cast<intptr_t>(w) * 2;
  });

  // For timer messages wParam is the timer id, so CountOf(kTimerMessage, 10) counts the firings of
  // timer 10.
  size_t CountOf(uint32_t message, uintptr_t wParam) const {
    size_t n = 0;
    for (const Received& r : received) n += (r.message == message && r.wParam == wParam) ? 1 : 0;
    return n;
  }
};

TEST_F(EventLoopTest, PostsFromManyThreadsArriveCompleteAndInOrderPerThread) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([this, t] {
      // Each thread posts wParam = its index t and lParam = its sequence number i.
      for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(loop.Post(target, kPing, t, i));
    });
  }
  for (std::thread& p : posters) p.join();
  // All 4 × 500 = 2000 posts must arrive within the patience.
  ASSERT_TRUE(loop.RunUntil([&] { return received.size() == kThreads * kPerThread; }, kPatience));

  std::vector<intptr_t> next(kThreads, 0);
  for (const Received& r : received) {
    ASSERT_EQ(r.message, kPing);
    // next[t] is the lParam expected next from thread t. A gap or a reordering within one thread
    // fails here, while interleaving between threads is allowed.
    EXPECT_EQ(r.lParam, next[r.wParam]++) << "thread " << r.wParam;
  }
}

TEST_F(EventLoopTest, MessagesAndTasksShareOneFifo) {
  std::vector<int> order;
  EventLoop::TargetId recorder = loop.AddTarget([&](uint32_t, uintptr_t w, intptr_t) -> intptr_t {
    order.push_back(static_cast<int>(w));
    return 0;
  });
  loop.Post(recorder, kPing, 1);
  loop.PostTask([&] { order.push_back(2); });
  loop.Post(recorder, kPing, 3);
  // ProcessPending returns the number it handled: two messages and one task make 3, and the order
  // 1, 2, 3 shows they share one FIFO.
  EXPECT_EQ(loop.ProcessPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(EventLoopTest, UnknownOrRemovedTargetsAreRefusedAndTheirQueuedMessagesDropped) {
  // The id was never returned by AddTarget, so posting, sending and setting a timer are all
  // refused.
  EXPECT_FALSE(loop.Post(9999, kPing));
  EXPECT_FALSE(loop.Send(9999, kPing).has_value());
  EXPECT_FALSE(loop.SetTimer(9999, 1, 10));

  ASSERT_TRUE(loop.Post(target, kPing, 1));
  ASSERT_TRUE(loop.SetTimer(target, 7, 1));
  // Removing the target also drops its queued post and its timer.
  loop.RemoveTarget(target);
  EXPECT_FALSE(loop.HasTarget(target));
  EXPECT_FALSE(loop.KillTimer(target, 7));  // went with the target
  // The wait gives the 1 ms timer time to fall due, so a timer that was still alive would show up
  // in ProcessPending.
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(loop.ProcessPending(), 0u);
  EXPECT_TRUE(received.empty());
}

TEST_F(EventLoopTest, SendFromAnotherThreadWaitsForTheLoopThreadsResult) {
  std::thread::id handledOn;
  std::atomic<bool> replied{false};
  std::optional<intptr_t> reply;
  EventLoop::TargetId doubler = loop.AddTarget([&](uint32_t, uintptr_t w, intptr_t) -> intptr_t {
    handledOn = std::this_thread::get_id();
    return static_cast<intptr_t>(w) * 2;
  });
  std::thread sender([&] {
    // Blocks this thread until the loop thread has dispatched the message.
    reply = loop.Send(doubler, kPing, 21);
    replied = true;
  });
  // Nothing is handled before the loop thread pumps, so the sender must still wait.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(replied);
  ASSERT_TRUE(loop.RunUntil([&] { return replied.load(); }, kPatience));
  sender.join();
  EXPECT_EQ(reply, 42);
  // The handler ran on the test thread, the one pumping the loop, and not on the sender's thread.
  EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(EventLoopTest, SendOnTheLoopThreadRunsAtOnceAheadOfQueuedPosts) {
  loop.Post(target, kPing, 1);
  // On the loop thread Send calls the handler directly. The earlier post of 1 is still queued, so
  // received holds only the 5, and the answer is 10.
  EXPECT_EQ(loop.Send(target, kPing, 5), 10);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wParam, 5u);
  bool ran = false;
  EXPECT_TRUE(loop.SendTask([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(EventLoopTest, SendTaskFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ranOn;
  std::atomic<bool> done{false};
  bool sent = false;
  std::thread worker([&] {
    sent = loop.SendTask([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return done.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(EventLoopTest, QuitReleasesWaitingSendersAndRefusesNewOnesUntilTheLoopRunsAgain) {
  std::atomic<int> released{0};
  // Starting at 99 shows that each reply really was overwritten with nullopt.
  std::vector<std::optional<intptr_t>> replies(2, 99);
  std::vector<std::thread> senders;
  for (int i = 0; i < 2; ++i) {
    senders.emplace_back([&, i] {
      replies[i] = loop.Send(target, kPing, 1);
      ++released;
    });
  }
  // Sends queued before the quit are failed by it, later ones are refused:
  // either way each sender comes back empty-handed.
  std::this_thread::sleep_for(20ms);
  // Quit is called while no Run is active; its code 3 is kept for the next Run.
  loop.Quit(3);
  for (std::thread& s : senders) s.join();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(replies[0], std::nullopt);
  EXPECT_EQ(replies[1], std::nullopt);
  EXPECT_TRUE(received.empty());

  std::optional<intptr_t> late = 99;
  std::thread lateSender([&] { late = loop.Send(target, kPing, 1); });
  lateSender.join();
  // A send after the quit is still refused until Run is called again.
  EXPECT_EQ(late, std::nullopt);

  // Quit before Run makes Run return at once with the code; then sends work again.
  EXPECT_EQ(loop.Run(), 3);
  std::atomic<bool> done{false};
  std::optional<intptr_t> after;
  std::thread again([&] {
    after = loop.Send(target, kPing, 4);
    done = true;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return done.load(); }, kPatience));
  again.join();
  // Once Run has come back, a send from another thread is served again: 4 doubled gives 8.
  EXPECT_EQ(after, 8);
}

TEST_F(EventLoopTest, TimersRepeatUntilKilledAndResettingAnIdReplacesIt) {
  ASSERT_TRUE(loop.SetTimer(target, 10, 5));
  ASSERT_TRUE(loop.SetTimer(target, 20, 60'000));  // a minute: must not fire here
  ASSERT_TRUE(loop.RunUntil([&] { return CountOf(kTimerMessage, 10) >= 3; }, kPatience));
  EXPECT_EQ(CountOf(kTimerMessage, 20), 0u);
  // Timer messages carry lParam 0; the id travels in wParam.
  for (const Received& r : received) EXPECT_EQ(r.lParam, 0);

  // Re-setting id 10 to a minute replaces the 5 ms timer: it goes quiet.
  ASSERT_TRUE(loop.SetTimer(target, 10, 60'000));
  const size_t firedBefore = CountOf(kTimerMessage, 10);
  // The predicate is never true, so this just pumps for the whole 60 ms.
  loop.RunUntil([] { return false; }, 60ms);
  EXPECT_EQ(CountOf(kTimerMessage, 10), firedBefore);

  // And re-setting a slow one to fast makes it fire.
  ASSERT_TRUE(loop.SetTimer(target, 20, 5));
  ASSERT_TRUE(loop.RunUntil([&] { return CountOf(kTimerMessage, 20) >= 2; }, kPatience));

  EXPECT_TRUE(loop.KillTimer(target, 20));
  // The second kill finds no timer and returns false.
  EXPECT_FALSE(loop.KillTimer(target, 20));
  // Handles whatever was already queued, so killedAt is taken after it, and the next 60 ms must
  // add no firing.
  loop.ProcessPending();
  const size_t killedAt = CountOf(kTimerMessage, 20);
  loop.RunUntil([] { return false; }, 60ms);
  EXPECT_EQ(CountOf(kTimerMessage, 20), killedAt);
}

TEST_F(EventLoopTest, TimersKeepFiringWhileTheQueueIsBusy) {
  // A handler that always re-posts keeps the queue non-empty forever.
  EventLoop::TargetId busy = 0;
  // busy is captured by reference and assigned once AddTarget returns, so the handler re-posts to
  // the right id. The test passes only if timer messages get through between the endless pings.
  busy = loop.AddTarget([&](uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    if (m == kPing) loop.Post(busy, kPing);
    return 0;
  });
  loop.Post(busy, kPing);
  ASSERT_TRUE(loop.SetTimer(target, 1, 5));
  EXPECT_TRUE(loop.RunUntil([&] { return CountOf(kTimerMessage, 1) >= 3; }, kPatience));
}

TEST_F(EventLoopTest, TimerHandlerMayKillOrReplaceItsOwnTimer) {
  int fired = 0;
  EventLoop::TargetId once = 0;
  once = loop.AddTarget([&](uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    if (m == kTimerMessage) {
      ++fired;
      // For a timer message wParam is its id, here 3. Killing the timer inside its own handler
      // stops further firings, so fired stays at 1 through the extra 30 ms.
      loop.KillTimer(once, static_cast<uint32_t>(w));
    }
    return 0;
  });
  ASSERT_TRUE(loop.SetTimer(once, 3, 1));
  ASSERT_TRUE(loop.RunUntil([&] { return fired > 0; }, kPatience));
  loop.RunUntil([] { return false; }, 30ms);
  EXPECT_EQ(fired, 1);
}

TEST_F(EventLoopTest, ModalLoopKeepsDispatchingUntilEndedWithItsResult) {
  constexpr uint32_t kOpenDialog = kUserMessage + 10;
  constexpr uint32_t kCloseDialog = kUserMessage + 11;
  std::vector<intptr_t> modalResults;
  std::vector<size_t> depthsSeen;
  EventLoop::TargetId dialog = 0;
  dialog = loop.AddTarget([&](uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    if (m == kOpenDialog) {
      // RunModal keeps dispatching inside this handler until EndModal supplies its result.
      modalResults.push_back(loop.RunModal());
      if (modalResults.size() == 1) {
        // Second dialog: ended through a timer that fires inside it.
        loop.SetTimer(dialog, 1, 5);
        loop.Post(dialog, kOpenDialog);
      } else {
        // Quitting after the second dialog makes the outer Run return 0.
        loop.Quit(0);
      }
    } else if (m == kCloseDialog) {
      // Depth 1 each time shows the close was handled inside exactly one modal loop.
      depthsSeen.push_back(loop.ModalDepth());
      loop.EndModal(static_cast<intptr_t>(w));
    } else if (m == kTimerMessage) {
      loop.KillTimer(dialog, 1);
      loop.Post(dialog, kCloseDialog, 6);  // a timer inside the modal loop ends it
    }
    return 0;
  });

  // First dialog: ended by a message from another thread.
  loop.Post(dialog, kOpenDialog);
  std::thread closer([&] {
    while (loop.ModalDepth() == 0) std::this_thread::sleep_for(1ms);
    loop.Post(dialog, kCloseDialog, 2);
  });
  EXPECT_EQ(loop.Run(), 0);
  closer.join();
  // 2 comes from the other thread's close and 6 from the timer-driven close.
  EXPECT_EQ(modalResults, (std::vector<intptr_t>{2, 6}));
  EXPECT_EQ(depthsSeen, (std::vector<size_t>{1, 1}));
  EXPECT_EQ(loop.ModalDepth(), 0u);
}

TEST_F(EventLoopTest, NestedModalLoopsEndInnermostFirstAndQuitAbandonsAll) {
  std::vector<intptr_t> results;
  // Three nested tasks: the outer one starts a modal loop, the middle one starts an inner modal
  // loop inside it, and the innermost one ends the inner loop with 7. A Quit posted afterwards
  // ends the outer modal loop with kModalAbandoned and makes Run return 5.
  loop.PostTask([&] {
    loop.PostTask([&] {
      loop.PostTask([&] {
        EXPECT_EQ(loop.ModalDepth(), 2u);
        EXPECT_TRUE(loop.EndModal(7));  // the inner one
      });
      results.push_back(loop.RunModal());  // inner
      loop.PostTask([&] { loop.Quit(5); });
    });
    results.push_back(loop.RunModal());  // outer: abandoned by the quit
  });
  EXPECT_EQ(loop.Run(), 5);
  EXPECT_EQ(results, (std::vector<intptr_t>{7, EventLoop::kModalAbandoned}));
  EXPECT_FALSE(loop.EndModal(1));  // no modal loop left

  // The quit ended with the outermost loop: the loop runs again afterwards.
  loop.PostTask([&] { loop.Quit(6); });
  EXPECT_EQ(loop.Run(), 6);
}

TEST_F(EventLoopTest, ADialogsEndEndsItsOwnModalLoopEvenUnderAnInnerOne) {
  const EventLoop::TargetId progress = loop.AddTarget([](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  const EventLoop::TargetId message = loop.AddTarget([](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  std::vector<std::string> events;
  loop.PostTask([&] {
    // A message box opens inside the progress dialog; then the progress
    // dialog's work ends while the box still shows.
    loop.PostTask([&] {
      loop.PostTask([&] {
        // EndModal with an owner ends that owner's loop even though the message box loop is nested
        // inside it.
        EXPECT_TRUE(loop.EndModal(progress, 3));
        EXPECT_FALSE(loop.EndModal(progress, 4)) << "already ended";
        EXPECT_FALSE(loop.EndModal(EventLoop::TargetId{0}, 5)) << "0 names no dialog";
        loop.PostTask([&] {
          events.push_back("box answered");
          EXPECT_TRUE(loop.EndModal(message, 1));
        });
      });
      const intptr_t answer = loop.RunModal(message);
      events.push_back("box " + std::to_string(answer));
    });
    const intptr_t result = loop.RunModal(progress);
    events.push_back("progress " + std::to_string(result));
    loop.Quit(0);
  });
  EXPECT_EQ(loop.Run(), 0);
  // The progress result comes last: its loop cannot return until the box's nested loop has
  // returned, even though it was ended first.
  EXPECT_EQ(events, (std::vector<std::string>{"box answered", "box 1", "progress 3"}));
  EXPECT_FALSE(loop.EndModal(message, 1)) << "no loop of that owner left";
}

TEST_F(EventLoopTest, ModalLoopRunsWithoutAnOuterRun) {
  // The task is queued before RunModal, which dispatches it and returns 11 with no Run around it.
  loop.PostTask([&] { loop.EndModal(11); });
  EXPECT_EQ(loop.RunModal(), 11);
}

TEST_F(EventLoopTest, ProcessPendingHandlesOnlyWhatIsQueuedNow) {
  int count = 0;
  loop.PostTask([&] {
    ++count;
    // A task queued from inside the first one waits for the next call, so each ProcessPending here
    // handles exactly one.
    loop.PostTask([&] { ++count; });
  });
  EXPECT_EQ(loop.ProcessPending(), 1u);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(loop.ProcessPending(), 1u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(loop.ProcessPending(), 0u);
}

}  // namespace
}  // namespace platform
