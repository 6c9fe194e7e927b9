// The sync thread: owner of the song clock and of the lock that keeps the
// block scan and the timeline edits apart. The scheduler tick and the
// transport are built on this (start message, 10 ms tick, quit message).
//
// Threads
// - The song position is written by the mixer thread through the clock unit
//   (AdvanceClockRealTime) and by the transport; read by anyone. Atomics.
// - Lock(): held by the block scan and by every timeline edit. Recursive,
//   so an edit may free blocks (which take it too) on the same thread.
// - The edit flag is set by a timeline edit while it holds the lock; block
//   freeing on the editing thread then does not take the lock again.
// - SecondLock(): taken while takes are added to or removed from a record
//   track.
// - Never call into the download thread while holding Lock(): its hand-over
//   runs with its own locks held and frees blocks, which takes this lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/WorkerThread.h"

namespace engine {

// Timeline values the scheduler reads (ms); see CStatic_Track::UpdateTimeline.
struct SyncTimeline {
  int partCount = 0;
  int partLengthMs = 0;
  int barLengthMs = 0;
  int songEndMs = 0;
};

class CMainSyncThread {
 public:
  CMainSyncThread();
  ~CMainSyncThread();
  CMainSyncThread(const CMainSyncThread&) = delete;
  CMainSyncThread& operator=(const CMainSyncThread&) = delete;

  // Starts the thread at time-critical priority (best effort). `onMessage`
  // receives the thread messages (start, timer ticks, quit); may be empty.
  bool Start(platform::WorkerThread::MessageHandler onMessage = {});
  // Posts the quit message; the clock stops with it.
  bool PostQuit();
  void Join();
  platform::WorkerThread& Thread() { return thread_; }

  std::recursive_mutex& Lock() { return lock_; }
  std::recursive_mutex& SecondLock() { return secondLock_; }

  // Set while a timeline edit holds the lock; true only on the editing thread.
  bool EditInProgressOnThisThread() const;
  bool EditFlag() const { return editing_.load(std::memory_order_acquire); }

  // Holds the lock with the edit flag set for its lifetime (nests).
  class TimelineEdit {
   public:
    explicit TimelineEdit(CMainSyncThread& sync);
    ~TimelineEdit();
    TimelineEdit(const TimelineEdit&) = delete;
    TimelineEdit& operator=(const TimelineEdit&) = delete;

   private:
    CMainSyncThread& sync_;
    std::unique_lock<std::recursive_mutex> guard_;
    bool outermost_;
  };

  // Mixer thread, once per mix block (`mixBlock`, the block being made):
  // +10 ms while the clock runs. The new position is where mix block
  // mixBlock + 1 begins; the pair is kept as the clock mark.
  void AdvanceClockRealTime(std::uint64_t mixBlock) noexcept {
    if (!clockRunning_.load(std::memory_order_acquire)) return;
    const int position = songPosition_.fetch_add(10, std::memory_order_acq_rel) + 10;
    if (mark_.load(std::memory_order_relaxed) == 0)
      start_.store((mixBlock << 32) | static_cast<std::uint32_t>(position - 10), std::memory_order_release);
    mark_.store(((mixBlock + 1) << 32) | static_cast<std::uint32_t>(position), std::memory_order_release);
  }
  // Which mix block the clock began its last run with, at which position;
  // kept after a stop. False before the first run.
  bool ClockStart(int* position, std::uint64_t* mixBlock) const {
    const std::uint64_t start = start_.load(std::memory_order_acquire);
    if (start == 0) return false;
    *position = static_cast<int>(static_cast<std::uint32_t>(start & 0xffffffffu));
    *mixBlock = start >> 32;
    return true;
  }
  // Which mix block begins at which song position, from the last block the
  // running clock advanced; false before the first (or after a stop).
  bool ClockMark(int* position, std::uint64_t* mixBlock) const {
    const std::uint64_t mark = mark_.load(std::memory_order_acquire);
    if (mark == 0) return false;
    *position = static_cast<int>(static_cast<std::uint32_t>(mark & 0xffffffffu));
    *mixBlock = mark >> 32;
    return true;
  }
  int SongPosition() const { return songPosition_.load(std::memory_order_acquire); }
  void SetSongPosition(int ms) { songPosition_.store(ms, std::memory_order_release); }
  bool ClockRunning() const { return clockRunning_.load(std::memory_order_acquire); }
  void SetClockRunning(bool running) {
    clockRunning_.store(running, std::memory_order_release);
    mark_.store(0, std::memory_order_release);
  }
  bool Running() const { return running_.load(std::memory_order_acquire); }
  void SetRunning(bool running) { running_.store(running, std::memory_order_release); }

  // Under the lock.
  void SetTimeline(const SyncTimeline& timeline);
  SyncTimeline Timeline();

 private:
  platform::WorkerThread thread_;
  std::recursive_mutex lock_;
  std::recursive_mutex secondLock_;
  std::atomic<bool> editing_{false};
  std::atomic<std::thread::id> editor_{};
  std::atomic<int> songPosition_{0};
  std::atomic<bool> clockRunning_{false};
  // (mix block << 32) | position; 0 = none. Block indexes wrap after 2^32
  // blocks (16 months of mixing); only differences of a few blocks are used.
  std::atomic<std::uint64_t> mark_{0};
  std::atomic<std::uint64_t> start_{0};  // same form, the first block of a run
  std::atomic<bool> running_{false};
  SyncTimeline timeline_;
};

}  // namespace engine
