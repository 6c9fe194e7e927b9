#include "sound/StreamDecoder.h"

#include <algorithm>

#include "sound/Voice.h"

namespace sound {

namespace {
// The mixer frees chunks without waking anyone; idle workers look again this often.
constexpr auto kIdlePoll = std::chrono::milliseconds(2);
}  // namespace

StreamDecoder::StreamDecoder(const std::atomic<std::uint64_t>& mixerApplied) : mixerApplied_(mixerApplied) {}

StreamDecoder::~StreamDecoder() { Stop(); }

void StreamDecoder::Start() {
  if (!workers_.empty()) return;
  stop_ = false;
  const unsigned count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
  for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Run(); });
}

void StreamDecoder::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void StreamDecoder::Add(std::unique_ptr<Voice> voice) {
  auto entry = std::make_unique<Entry>();
  entry->voice = std::move(voice);
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    woken_ = true;
  }
  wake_.notify_all();
}

void StreamDecoder::Retire(Voice* voice, std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  for (auto& entry : entries_) {
    if (entry->voice.get() == voice && !entry->retired) {
      entry->retired = true;
      entry->serial = serial;
      break;
    }
  }
  CollectGarbage();
}

void StreamDecoder::DropSound(const Sound* sound) {
  std::unique_lock lock(mutex_);
  // Marked first: workers keep off them and the collector keeps them while
  // we wait (waiting releases the lock, so the list may change meanwhile).
  std::vector<Entry*> matching;
  for (auto& entry : entries_) {
    if (entry->voice->SoundOf() != sound) continue;
    entry->dropping = true;
    matching.push_back(entry.get());
  }
  for (Entry* entry : matching) {
    idle_.wait(lock, [entry] { return !entry->filling; });
    entry->voice->DropReader();
    entry->dropping = false;
  }
}

void StreamDecoder::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void StreamDecoder::WaitForProgress(std::uint64_t seen, std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  woken_ = true;
  wake_.notify_all();
  progressed_.wait_for(lock, timeout, [this, seen] { return stop_ || Progress() != seen; });
}

void StreamDecoder::CollectGarbage() {
  const std::uint64_t applied = mixerApplied_.load(std::memory_order_acquire);
  std::erase_if(entries_, [applied](const std::unique_ptr<Entry>& e) {
    return e->retired && !e->filling && !e->dropping && e->serial <= applied;
  });
}

void StreamDecoder::Run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  std::size_t idleInARow = 0;
  bool urgentFirst = true;
  while (!stop_) {
    // A voice that plays and is short of data goes first: a song arms a voice
    // for every block, and in turn a starting block would wait for all of
    // them. Otherwise the next voice in turn that nobody else is filling.
    const auto free = [](const Entry* e) { return !e->filling && !e->dropping && !e->retired; };
    Entry* entry = nullptr;
    const std::size_t count = entries_.size();
    // (Not after an urgent pick that found nothing to do: the others get
    // their turn then.)
    if (urgentFirst) {
      for (const auto& candidate : entries_) {
        if (free(candidate.get()) && candidate->voice->Urgent()) {
          entry = candidate.get();
          break;
        }
      }
    }
    for (std::size_t tried = 0; tried < count && entry == nullptr; ++tried) {
      Entry* candidate = entries_[cursor_++ % count].get();
      if (free(candidate)) entry = candidate;
    }
    if (entry == nullptr || idleInARow >= count) {
      // A full round without work: wait for a new voice, a seek or the poll.
      CollectGarbage();
      const auto now = Clock::now();
      if (now - windowStart_ >= std::chrono::seconds(1)) {
        const double busy = static_cast<double>(busyNanoseconds_.exchange(0)) * 1e-9;
        cpuPercent_.store(static_cast<float>(100.0 * busy / std::chrono::duration<double>(now - windowStart_).count()));
        windowStart_ = now;
      }
      wake_.wait_for(lock, kIdlePoll, [this] { return stop_ || woken_; });
      woken_ = false;
      idleInARow = 0;
      urgentFirst = true;
      continue;
    }
    entry->filling = true;
    lock.unlock();
    const auto started = Clock::now();
    const bool didWork = entry->voice->FillOne();
    busyNanoseconds_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count());
    lock.lock();
    entry->filling = false;
    if (entry->dropping) idle_.notify_all();
    urgentFirst = didWork;
    if (didWork) {
      idleInARow = 0;
      progressCount_.fetch_add(1, std::memory_order_release);
      progressed_.notify_all();
    } else {
      ++idleInARow;
    }
  }
}

}  // namespace sound
