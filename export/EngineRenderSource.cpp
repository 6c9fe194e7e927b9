/*
 * Turns the engine's song into a render plan and starts its blocks on an export sound system.
 * Gather reads the tracks under the sync lock into per-track candidates with start times. Outside
 * the lock it waits for each block still loading and keeps only the ready ones, storing them in
 * pending_ and their starts in the plan, in the same order. DecodeAhead then decodes each distinct
 * encoded buffer once. StartBlock takes indices into that shared order, so it must follow Gather.
 * ReleaseRendered frees the master units and every sound StartBlock made.
 */
#include "export/EngineRenderSource.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "engine/MasterPreset.h"
#include "export/DecodedSounds.h"
#include "song/CData_EffectSong.h"
#include "song/CData_RecordSong.h"
#include "song/SongDocument.h"
#include "song/TrackKind.h"
#include "sound/System.h"

namespace exporting {
namespace {

// Only tracks whose id the song treats as normal count for the part-based length and the
// pickup-based starts.
bool IsInstrumentTrack(const CData_Track& track) { return song::IsNormalTrackId(track.TrackId()); }

// Both the asked and the settled cancel states stop the gather; any other run state lets it go on.
bool CancelSeen(const std::atomic<int>& runState) {
  const int state = runState.load();
  return state == kRunCancelAsked || state == kRunCancelledOrFailed;
}

// One song item the gather looks at, read under the sync thread's lock.
struct Candidate {
  engine::BlockPlayback* block = nullptr;
  int startMs = 0;
};

}  // namespace

// Example with parts of 2000 ms. The last filled instrument part is index 3, giving 8000. An
// effect item at 7000 with length 2.5 gives 9500. A song of 4 parts caps this at 8000. With no
// filled instrument part and no items, lastPartOn stays -1 and the result is 0.
int SongRenderLengthMs(const song::SongDocument& song, int partLengthMs) {
  int lastPartOn = -1;
  for (const auto& track : song.tracks) {
    if (!IsInstrumentTrack(*track)) continue;
    const auto& items = track->Items();
    // Scans from the last part down and stops at the first filled slot; parts at or below the best
    // found on earlier tracks are not looked at.
    for (int part = static_cast<int>(items.size()) - 1; part > lastPartOn; --part) {
      if (!items[static_cast<std::size_t>(part)]->IsEmptySlot()) {
        lastPartOn = part;
        break;
      }
    }
  }
  // Computed in long long so that part count times part length cannot overflow before the cap.
  long long length = static_cast<long long>(lastPartOn + 1) * partLengthMs;
  for (const auto& track : song.tracks) {
    for (const auto& item : track->Items()) {
      long long end = 0;
      // Effect lengths are scaled by 1000 while take lengths are added as they are; an item counts
      // only when its type matches its track's kind.
      if (const auto* effect = dynamic_cast<const CData_EffectSong*>(item.get()); effect && track->IsEffect()) {
        end = item->position + static_cast<long long>(effect->length * 1000);
      } else if (const auto* take = dynamic_cast<const CData_RecordSong*>(item.get()); take && track->IsRecord()) {
        end = item->position + static_cast<long long>(take->length);
      }
      length = std::max(length, end);
    }
  }
  // The song's part count bounds the result, however far an effect or take reaches.
  length = std::min(length, static_cast<long long>(song.parts.size()) * partLengthMs);
  return static_cast<int>(std::max(0LL, length));
}

EngineRenderSource::EngineRenderSource(engine::CEngineMain& engine, EngineRenderOptions options)
    : engine_(engine), options_(options) {}

EngineRenderSource::~EngineRenderSource() = default;

// The locked phase copies only block pointers and start times, so the long wait for loading blocks
// does not hold the sync lock. The result is false when the length is zero, on cancel, or when a
// block is still loading at the deadline.
bool EngineRenderSource::Gather(RenderPlan& plan, const std::atomic<int>& runState, RenderObserver& observer) {
  // Reset first, so a repeated gather never keeps blocks or plan values from the previous one.
  pending_.clear();
  plan = RenderPlan{};
  std::vector<std::vector<Candidate>> tracks;
  {
    std::lock_guard lock(engine_.Sync().Lock());
    const song::SongDocument& song = engine_.Song();
    const int partLength = engine_.Timeline().PartLengthMs();
    const int barLength = engine_.Timeline().BarLengthMs();
    plan.renderLengthMs = SongRenderLengthMs(song, partLength);
    plan.fadeLengthMs = song.header.FadeOutMs();
    for (const auto& track : song.tracks) {
      // One list per song track, even when it stays empty, so the progress below counts every
      // track.
      std::vector<Candidate>& candidates = tracks.emplace_back();
      const auto& items = track->Items();
      for (std::size_t index = 0; index < items.size(); ++index) {
        engine::BlockPlayback* block = engine::BlockPlayback::Of(*items[index]);
        // Items without block playback take no part in the render.
        if (block == nullptr) continue;
        // Instrument blocks start at their part, earlier by their pickup in quarter bars.
        const int start = IsInstrumentTrack(*track)
                              ? static_cast<int>(index) * partLength - block->pickup * barLength / 4
                              : items[index]->position;
        // Example: part index 2, part length 8000, bar length 2000, pickup 2 gives 16000 -
        // 2*2000/4 = 15000.
        candidates.push_back({block, start});
      }
    }
  }
  // The volumes are set even when the gather returns false for a zero length just below.
  plan.songMasterVolume = engine_.SongMasterVolume();
  plan.userMasterVolume = engine_.UserMasterVolume();
  if (plan.renderLengthMs <= 0) return false;

  // One deadline covers the whole gather, not each block.
  const auto deadline = std::chrono::steady_clock::now() + options_.loadWaitLimit;
  const int requested = static_cast<int>(services::SoundLoadState::Requested);
  for (std::size_t track = 0; track < tracks.size(); ++track) {
    // Progress counts tracks from 1 and is reported before that track's blocks are waited for.
    observer.SetProgress(static_cast<long long>(track + 1), static_cast<long long>(tracks.size()));
    for (const Candidate& candidate : tracks[track]) {
      // Cancel or the deadline ends the whole gather with false, not just this block.
      while (candidate.block->State() == requested) {
        if (CancelSeen(runState) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(options_.loadPoll);
      }
      if (CancelSeen(runState)) return false;
      if (!candidate.block->IsReady()) continue;  // off, or its sound never came
      // With a pickup on part 0 the start is negative, so the earliest start can fall before the
      // song's beginning.
      plan.earliestStartMs = std::min(plan.earliestStartMs, candidate.startMs);
      // Pushed together with pending_, so StartBlock's index names both the start and the block.
      plan.blockStartsMs.push_back(candidate.startMs);
      Pending pending;
      pending.block = candidate.block;
      pending.startMs = candidate.startMs;
      pending_.push_back(std::move(pending));
    }
  }
  if (options_.decode == DecodeAhead::Yes) DecodeAhead();
  return true;
}

// Buffers are keyed by the address of the shared string, so blocks sharing one buffer get one
// slot. Example: blocks using A, A, B give encoded [A, B] and slots [0, 0, 1]. A block without
// bytes keeps SIZE_MAX and no decoded sound, so it starts from its own bytes.
void EngineRenderSource::DecodeAhead() {
  // Blocks of one package share one buffer (TrackPlayers::ShareBytes).
  std::unordered_map<const std::string*, std::size_t> index;
  std::vector<std::string_view> encoded;
  std::vector<std::size_t> slot(pending_.size(), SIZE_MAX);
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Pending& pending = pending_[i];
    {
      // The shared pointer is copied under the item's lock; the copy keeps the bytes alive while
      // encoded holds views into them.
      std::lock_guard lock(pending.block->Item().lock);
      pending.encoded = pending.block->bytes;
    }
    if (!pending.encoded || pending.encoded->empty()) continue;
    auto [at, added] = index.emplace(pending.encoded.get(), encoded.size());
    if (added) encoded.emplace_back(*pending.encoded);
    slot[i] = at->second;
  }
  // A decodeThreads of 0 means the hardware count, at least 1 when that count is unknown.
  const unsigned threads =
      options_.decodeThreads > 0 ? options_.decodeThreads : std::max(1u, std::thread::hardware_concurrency());
  // Results are looked up by slot, as encoded is; null entries are left out of the count.
  const std::vector<sound::SharedBytes> decoded = DecodeAll(encoded, threads, options_.decodeBudgetBytes);
  decodedCount_ = static_cast<std::size_t>(std::count_if(decoded.begin(), decoded.end(),
                                                         [](const sound::SharedBytes& bytes) { return bytes != nullptr; }));
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (slot[i] != SIZE_MAX) pending_[i].decoded = decoded[slot[i]];
    // Dropped after decoding, so the pending list no longer holds the packages' encoded bytes.
    pending_[i].encoded.reset();
  }
}

// The preset id is copied under the sync lock; the engine's result is ignored, so this always
// returns true.
bool EngineRenderSource::ApplyMasterPreset(sound::System& system, sound::ChannelGroup& master) {
  std::string presetId;
  {
    std::lock_guard lock(engine_.Sync().Lock());
    presetId = engine_.Song().header.masterDspId;
  }
  std::string effectText;
  // A song without a master preset (or with one the content does not have)
  // renders without master effects, as it plays.
  (void)engine::ApplyMasterPreset(masterUnits_, system, master, presetId, engine_.MasterPresets(), effectText);
  return true;
}

void EngineRenderSource::StartBlock(std::size_t index, sound::System& system) {
  // at() throws on an index outside the gathered blocks.
  Pending& pending = pending_.at(index);
  engine::RenderTarget target{&system};
  // When creating the stream fails, target.sound is set back to null before the block is loaded.
  if (pending.decoded &&
      system.createStream(pending.decoded, sound::kMode2D | sound::kModeSoftware | sound::kModeAccurateTime,
                          &target.sound) != sound::Result::Ok) {
    target.sound = nullptr;
  }
  engine_.Players().LoadBlock(*pending.block, nullptr, &target);
  // Only sounds made on this system are kept, for ReleaseRendered to free.
  if (target.sound != nullptr) sounds_.push_back(target.sound);
  // A block counts as failed when loading left it without a channel.
  if (target.channel == nullptr) ++failedBlocks_;
  pending.decoded.reset();  // the sound holds it from here
}

void EngineRenderSource::ReleaseRendered() {
  engine::ReleaseMasterUnits(masterUnits_);
  // sounds_ is cleared after the release, so a second call does not release them again.
  for (sound::Sound* sound : sounds_) (void)sound->release();
  sounds_.clear();
}

}  // namespace exporting
