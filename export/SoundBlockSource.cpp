/*
 * Serves a fixed list of sound blocks to the offline render. The constructor derives the plan's
 * block starts and earliest start from the blocks, and Gather hands out that plan, decoding shared
 * sounds once on first use. StartBlock and ApplyMasterPreset create sounds and effect units on the
 * export system and keep them in sounds_ and units_ until ReleaseRendered frees them.
 */
#include "export/SoundBlockSource.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "export/DecodedSounds.h"
#include "sound/System.h"

namespace exporting {

SoundBlockSource::SoundBlockSource(std::vector<SoundBlock> blocks, RenderPlan plan, DecodeAhead decode)
    : blocks_(std::move(blocks)), plan_(std::move(plan)), decode_(decode) {
  // Given starts are replaced, so index i always matches blocks_[i]; earliestStartMs only moves
  // down, so a plan at 0 with blocks at 200 and -300 gives -300.
  plan_.blockStartsMs.clear();
  for (const SoundBlock& block : blocks_) {
    plan_.blockStartsMs.push_back(block.startMs);
    plan_.earliestStartMs = std::min(plan_.earliestStartMs, block.startMs);
  }
}

bool SoundBlockSource::Gather(RenderPlan& plan, const std::atomic<int>& runState, RenderObserver& observer) {
  observer.SetProgress(static_cast<long long>(blocks_.size()), static_cast<long long>(blocks_.size()));
  // Only the final state stops the gather; kRunCancelAsked is left to the render loop.
  if (runState.load() == kRunCancelledOrFailed) return false;
  if (decode_ == DecodeAhead::Yes) {
    DecodeSharedOnce(blocks_, std::max(1u, std::thread::hardware_concurrency()));
    // Reset so that a second Gather does not decode again.
    decode_ = DecodeAhead::No;
  }
  plan = plan_;
  return plan.renderLengthMs > 0;
}

bool SoundBlockSource::ApplyMasterPreset(sound::System& system, sound::ChannelGroup& master) {
  for (int type : masterEffects_) {
    sound::Dsp* unit = nullptr;
    if (system.createDSPByType(type, &unit) != sound::Result::Ok) return false;
    units_.push_back(unit);
    if (master.addDSP(unit) != sound::Result::Ok) return false;
  }
  return true;
}

// A failure adds to failedBlocks_ without stopping the render. The channel is made paused so that
// gain, pan and effects are in place before it sounds, and it is unpaused even when a setting
// failed.
void SoundBlockSource::StartBlock(std::size_t index, sound::System& system) {
  const SoundBlock& block = blocks_.at(index);
  sound::Sound* sound = nullptr;
  if (!block.bytes || system.createStream(block.bytes, sound::kModeSoftware | sound::kModeAccurateTime, &sound) !=
                          sound::Result::Ok) {
    ++failedBlocks_;
    return;
  }
  sounds_.push_back(sound);
  sound::Channel* channel = nullptr;
  if (system.playSound(sound::ChannelIndex::Free, sound, true, &channel) != sound::Result::Ok) {
    ++failedBlocks_;
    return;
  }
  bool ok = channel->setVolume(block.volume) == sound::Result::Ok && channel->setPan(block.pan) == sound::Result::Ok;
  for (int type : block.effectTypes) {
    sound::Dsp* unit = nullptr;
    ok = ok && system.createDSPByType(type, &unit) == sound::Result::Ok;
    // Kept as soon as it exists, so ReleaseRendered frees it even when adding it failed.
    if (unit) units_.push_back(unit);
    ok = ok && channel->addDSP(unit) == sound::Result::Ok;
  }
  if (!ok) ++failedBlocks_;
  (void)channel->setPaused(false);
}

// Units go before sounds, and both lists are emptied so that a second call frees nothing twice.
void SoundBlockSource::ReleaseRendered() {
  for (sound::Dsp* unit : units_) (void)unit->release();
  for (sound::Sound* sound : sounds_) (void)sound->release();
  units_.clear();
  sounds_.clear();
}

}  // namespace exporting
