/*
 * Every master-group call takes the System's mutex and works on the System's own state. Volume is
 * kept on the System and sent on through System::Push as a SetVolume command for
 * Mixer::kMasterSlot. Pausing and stopping walk every slot, DSPs attach to the master slot, and
 * the channel count counts the slots the System reports as playing.
 */
#include "sound/ChannelGroup.h"

#include <algorithm>
#include <mutex>

#include "sound/MixCommand.h"
#include "sound/Mixer.h"
#include "sound/System.h"

namespace sound {

Result ChannelGroup::setVolume(float volume) {
  // NaN is the only float unequal to itself, so it is rejected; negative volumes are clamped to 0
  // instead.
  if (volume != volume) return Result::InvalidParam;
  std::lock_guard lock(system_->mutex_);
  system_->masterVolume_ = std::max(volume, 0.0f);
  MixCommand command{MixCommand::Kind::SetVolume};
  command.slot = Mixer::kMasterSlot;
  command.value = system_->masterVolume_;
  return system_->Push(command);
}

Result ChannelGroup::getVolume(float* volume) const {
  if (volume == nullptr) return Result::InvalidParam;
  std::lock_guard lock(system_->mutex_);
  *volume = system_->masterVolume_;
  return Result::Ok;
}

Result ChannelGroup::overridePaused(bool paused) {
  std::lock_guard lock(system_->mutex_);
  for (unsigned i = 0; i < system_->slots_.size(); ++i) {
    auto& slot = system_->slots_[i];
    // Slots without a voice are skipped and keep their old paused flag.
    if (slot.voice == nullptr) continue;
    slot.paused = paused;
    MixCommand command{MixCommand::Kind::SetPaused};
    command.slot = static_cast<int>(i);
    command.flag = paused;
    const Result pushed = system_->Push(command);
    // The first failed push ends the walk; slots before it already have their new paused state.
    if (pushed != Result::Ok) return pushed;
  }
  return Result::Ok;
}

Result ChannelGroup::stop() {
  std::lock_guard lock(system_->mutex_);
  for (unsigned i = 0; i < system_->slots_.size(); ++i) {
    // The first failure ends the walk; slots before it are already stopped.
    const Result stopped = system_->StopSlot(i);
    if (stopped != Result::Ok) return stopped;
  }
  return Result::Ok;
}

Result ChannelGroup::addDSP(Dsp* dsp) {
  std::lock_guard lock(system_->mutex_);
  return system_->AttachDsp(dsp, Mixer::kMasterSlot);
}

Result ChannelGroup::getNumChannels(int* count) const {
  if (count == nullptr) return Result::InvalidParam;
  std::lock_guard lock(system_->mutex_);
  *count = 0;
  for (const auto& slot : system_->slots_) {
    if (system_->SlotPlaying(slot)) ++*count;
  }
  return Result::Ok;
}

}  // namespace sound
