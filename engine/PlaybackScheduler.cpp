#include "engine/PlaybackScheduler.h"

#include <algorithm>
#include <thread>

#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/EngineMessages.h"
#include "song/CData_EffectSong.h"
#include "song/CData_RecordSong.h"
#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/Sound.h"

namespace engine {
namespace {
constexpr int kInstrumentSpanMs = 26000;
constexpr int kLastSecondMs = 1000;
// How long (in 1 ms steps) playback start waits for the decoder to reach
// the positioned blocks' offsets: past it they start anyway, cut short.
constexpr int kDecodeWaitAttempts = 500;
// How far ahead a normal tick hands blocks to the mixer: more than a device
// mixes at once (three to five blocks on common ones) plus a late tick.
constexpr int kLookAheadMs = 100;
constexpr int kMixBlockMs = 10;
}  // namespace

BlockSpan SpanOf(const CData_Track& track, const CData_Song& item) {
  BlockSpan span;
  span.startMs = item.position;
  if (track.IsEffect()) {
    const auto* effect = dynamic_cast<const CData_EffectSong*>(&item);
    span.endMs = span.startMs + static_cast<int>((effect != nullptr ? effect->length : 0.0) * 1000);
  } else if (track.IsRecord()) {
    const auto* take = dynamic_cast<const CData_RecordSong*>(&item);
    span.endMs = span.startMs + static_cast<int>(take != nullptr ? take->length : 0.0);
  } else {
    span.endMs = span.startMs + kInstrumentSpanMs;
  }
  return span;
}

PlaybackScheduler::PlaybackScheduler(CEngineMain& engine) : engine_(engine), sync_(engine.Sync()) {
  due_.reserve(256);
  lateness_.reserve(4096);
}

PlaybackScheduler::~PlaybackScheduler() { StopTimer(); }

void PlaybackScheduler::HandleThreadMessage(uint32_t message) {
  switch (message) {
    case platform::kThreadStartMessage: Start(); break;
    case platform::kTimerMessage: OnTimer(); break;
    case platform::kThreadQuitMessage:
      sync_.SetClockRunning(false);
      StopTimer();
      break;
    default: break;
  }
}

void PlaybackScheduler::Start() {
  if (sync_.Running()) return;
  sync_.SetRunning(true);
  Tick(TickMode::Positioning);
  if (!sync_.Running()) {
    StopSync();
    return;
  }
  const int position = sync_.SongPosition();
  sync_.SetClockRunning(true);
  // After the clock runs: what the hook starts (a recording opening its
  // input takes tens of ms) must not hold back the clock while the
  // positioned blocks already sound.
  if (positioned_) positioned_(position);
  lastTickTime_ = std::chrono::steady_clock::now();
  timerRunning_.store(true);
  // The timer only posts; the tick runs on the sync thread.
  timer_.Start(platform::PeriodicTimer::kSchedulerTick,
               [this] { sync_.Thread().PostThreadMessage(platform::kTimerMessage, 10); });
}

void PlaybackScheduler::StopTimer() {
  timer_.Stop();
  timerRunning_.store(false);
}

void PlaybackScheduler::CollectLocked(TickMode mode, int position, int upTo) {
  due_.clear();
  auto& tracks = engine_.Song().tracks;
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
    if (!sync_.Running()) return;
    const CData_Track& owner = **track;
    if (owner.IsGasa()) continue;
    const auto& items = owner.Items();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      BlockPlayback* block = BlockPlayback::Of(**item);
      if (block == nullptr) continue;
      if (mode == TickMode::Normal) {
        if (!block->IsReady()) continue;
        const int start = (*item)->position;
        if (scheduledTo_ < start && start <= upTo) due_.push_back(block);
      } else {
        const BlockSpan span = SpanOf(owner, **item);
        if (span.startMs <= position && position <= span.endMs) due_.push_back(block);
      }
    }
  }
}

void PlaybackScheduler::ListPresentLocked() {
  present_.clear();
  for (const auto& track : engine_.Song().tracks)
    for (const auto& item : track->Items())
      if (const BlockPlayback* each = BlockPlayback::Of(*item)) present_.push_back(each);
  std::sort(present_.begin(), present_.end());
}

bool PlaybackScheduler::StillPresentLocked(const BlockPlayback* block) const {
  return std::binary_search(present_.begin(), present_.end(), block);
}

// Positioning: waits (without the sync lock) while the block loads, then
// moves it to the position. False drops the block.
bool PlaybackScheduler::PrepareAtPosition(BlockPlayback& block, int position) {
  for (int attempt = 0;; ++attempt) {
    {
      std::lock_guard guard(sync_.Lock());
      // A timeline edit may have removed the block while we waited.
      ListPresentLocked();
      if (!StillPresentLocked(&block)) return false;
      const int state = block.State();
      if (state == static_cast<int>(services::SoundLoadState::Loaded)) {
        std::lock_guard itemGuard(block.Item().lock);
        if (block.sound == nullptr || block.channel == nullptr) return false;
        unsigned length = 0;
        (void)block.sound->getLength(&length, sound::TimeUnit::Ms);
        const int offset = position - block.Item().position;
        // Less than a second left: not worth starting.
        if (length - static_cast<unsigned>(kLastSecondMs) < static_cast<unsigned>(offset)) return false;
        (void)block.channel->setPosition(static_cast<unsigned>(offset), sound::TimeUnit::Ms);
        return true;
      }
      if (state != static_cast<int>(services::SoundLoadState::Requested)) return false;
    }
    if (attempt >= loadWaitAttempts_ || !sync_.Running()) return false;
    std::this_thread::sleep_for(loadWaitStep_);
  }
}

void PlaybackScheduler::WaitUntilDecoded(const std::vector<BlockPlayback*>& blocks) {
  for (int attempt = 0; attempt < kDecodeWaitAttempts; ++attempt) {
    bool decoded = true;
    {
      std::lock_guard guard(sync_.Lock());
      ListPresentLocked();
      for (BlockPlayback* block : blocks) {
        if (!StillPresentLocked(block)) continue;
        std::lock_guard itemGuard(block->Item().lock);
        bool ready = true;
        if (block->channel != nullptr && block->channel->isReady(&ready) == sound::Result::Ok && !ready) {
          decoded = false;
          break;
        }
      }
    }
    if (decoded || !sync_.Running()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PlaybackScheduler::Tick(TickMode mode) {
  if (!sync_.Running()) return;
  const int position = sync_.SongPosition();
  const int delta = position - lastTickPosition_.load();
  if (delta < 0 && mode == TickMode::Normal) return;

  // Which mix block begins where: with that known, blocks just ahead are
  // handed to the mixer to start with theirs; without it only those due.
  int markPosition = 0;
  std::uint64_t markBlock = 0;
  const bool marked = mode == TickMode::Normal && sync_.ClockMark(&markPosition, &markBlock) && markPosition == position;
  const int upTo = marked ? position + kLookAheadMs : position;

  std::unique_lock guard(sync_.Lock());
  CollectLocked(mode, position, upTo);
  if (mode == TickMode::Positioning) {
    guard.unlock();
    std::vector<BlockPlayback*> positioned;
    positioned.reserve(due_.size());
    for (BlockPlayback* block : due_) {
      if (!sync_.Running()) return;  // the whole tick is given up
      if (PrepareAtPosition(*block, position)) positioned.push_back(block);
    }
    WaitUntilDecoded(positioned);
    guard.lock();
    // A pause or stop during the waits paused every channel; starting the
    // positioned blocks now would leave them sounding without a clock.
    if (!sync_.Running()) return;
    // Any edit since the last look may have freed blocks: list them afresh.
    ListPresentLocked();
    due_.clear();
    for (BlockPlayback* block : positioned)
      if (StillPresentLocked(block)) due_.push_back(block);
    engine_.Loop().Post(engine_.Window(), WM_ENGINE_BLOCKSSTARTED);
  }
  lastStarted_ = 0;
  for (BlockPlayback* block : due_) {
    std::lock_guard itemGuard(block->Item().lock);
    if (block->channel == nullptr || !block->IsReady()) continue;
    const int start = block->Item().position;
    const bool ahead = marked && start > position;
    const sound::Result started =
        ahead ? block->channel->startAtMixBlock(markBlock + static_cast<std::uint64_t>((start - position) / kMixBlockMs))
              : block->channel->setPaused(false);
    if (started != sound::Result::Ok) continue;
    ++lastStarted_;
    if (mode == TickMode::Normal && lateness_.size() < lateness_.capacity())
      lateness_.push_back(std::max(0, position - start));
  }
  scheduledTo_ = std::max(scheduledTo_, upTo);
  lastTickPosition_.store(position);
}

void PlaybackScheduler::OnTimer() {
  lastTickTime_ = std::chrono::steady_clock::now();
  Tick(TickMode::Normal);
  if (!sync_.Running()) return;
  EndHandling(sync_.SongPosition());
}

void PlaybackScheduler::EndHandling(int position) {
  const SyncTimeline timeline = sync_.Timeline();
  const int remaining = timeline.songEndMs - position;
  const int fadeMs = engine_.Song().header.FadeOutMs();
  if (remaining <= fadeMs && fadeMs > 0) {
    const int level = std::max(0, static_cast<int>(static_cast<long long>(remaining) * engine_.SongMasterVolume() / fadeMs));
    fadeLevel_.store(level);
    if (sound::ChannelGroup* master = engine_.MasterGroup())
      (void)master->setVolume(static_cast<float>(level / 1000.0 * (engine_.UserMasterVolume() / 1000.0)));
  }
  if (position > timeline.songEndMs + tailAfterEndMs_) StopSync();
}

void PlaybackScheduler::HaltSync(bool ended) {
  if (!sync_.Running() && !timerRunning_.load()) return;
  {
    // Under the scan lock: a tick that holds it either finishes before the
    // halt (and its blocks are paused below) or sees running cleared.
    std::lock_guard guard(sync_.Lock());
    sync_.SetClockRunning(false);
    sync_.SetRunning(false);
  }
  StopTimer();
  if (engine_.Window() == 0) return;
  engine_.ApplyMasterGain();
  if (sound::ChannelGroup* master = engine_.MasterGroup()) (void)master->overridePaused(true);
  if (!ended) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  engine_.Loop().Post(engine_.Window(), WM_ENGINE_PLAYENDED);
}

void PlaybackScheduler::StopSync() { HaltSync(true); }
void PlaybackScheduler::PauseSync() { HaltSync(false); }

}  // namespace engine
