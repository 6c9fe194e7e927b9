/*
 * Implements the Channel handle: each call locks the owning System's mutex, resolves the handle to
 * its live slot with SlotOf, and answers InvalidHandle when there is none. Setters update the
 * slot's shadow state, which the getters read back, and queue a MixCommand so the mixer thread
 * applies the same change. Position changes go to the slot's Voice instead and wake the decoder.
 * Getters therefore report the last request, not what the mixer has already applied.
 */
#include "sound/Channel.h"

#include <algorithm>
#include <mutex>

#include "sound/MixCommand.h"
#include "sound/StreamDecoder.h"
#include "sound/System.h"
#include "sound/Voice.h"

namespace sound {

// Every operation: take the system's lock, find the live slot of this
// handle, change the shadow state and queue the change for the mixer.
#define RIFFBOX_CHANNEL_SLOT()                        \
  std::lock_guard lock(system_->mutex_);              \
  auto* slot = system_->SlotOf(this);                 \
  if (slot == nullptr) return Result::InvalidHandle;

namespace {
// Builds a command aimed at one slot; callers fill in value, flag or block for the kind.
MixCommand Command(MixCommand::Kind kind, unsigned slot) {
  MixCommand command{kind};
  command.slot = static_cast<int>(slot);
  return command;
}
}  // namespace

Result Channel::setVolume(float volume) {
  // NaN is the only value unequal to itself, so this rejects NaN before taking the lock;
  // infinities pass.
  if (volume != volume) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  // Negative volumes are stored as 0, while values above 1 are kept; the stored value is what gets
  // queued, so mixer and getter agree.
  slot->volume = std::max(volume, 0.0f);
  MixCommand command = Command(MixCommand::Kind::SetVolume, slot_);
  command.value = slot->volume;
  return system_->Push(command);
}

Result Channel::getVolume(float* volume) const {
  if (volume == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  *volume = slot->volume;
  return Result::Ok;
}

Result Channel::setPan(float pan) {
  if (pan != pan) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  // Out-of-range pans are clamped, e.g. 3.0 is stored and queued as 1.0.
  slot->pan = std::clamp(pan, -1.0f, 1.0f);
  MixCommand command = Command(MixCommand::Kind::SetPan, slot_);
  command.value = slot->pan;
  return system_->Push(command);
}

Result Channel::getPan(float* pan) const {
  if (pan == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  *pan = slot->pan;
  return Result::Ok;
}

Result Channel::setMute(bool mute) {
  RIFFBOX_CHANNEL_SLOT();
  slot->mute = mute;
  MixCommand command = Command(MixCommand::Kind::SetMute, slot_);
  command.flag = mute;
  return system_->Push(command);
}

Result Channel::getMute(bool* mute) const {
  if (mute == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  *mute = slot->mute;
  return Result::Ok;
}

Result Channel::setPaused(bool paused) {
  RIFFBOX_CHANNEL_SLOT();
  slot->paused = paused;
  // Decode a full pool ahead from now on; a voice primed while it waited
  // reopens its decoder before the mix reaches it.
  if (!paused && slot->voice != nullptr) slot->voice->MarkStarted();
  MixCommand command = Command(MixCommand::Kind::SetPaused, slot_);
  command.flag = paused;
  return system_->Push(command);
}

Result Channel::startAtMixBlock(std::uint64_t block) {
  RIFFBOX_CHANNEL_SLOT();
  // The shadow state counts as unpaused at once, although the mixer starts the sound only at
  // `block`.
  slot->paused = false;
  if (slot->voice != nullptr) slot->voice->MarkStarted();
  MixCommand command = Command(MixCommand::Kind::StartAt, slot_);
  command.block = block;
  return system_->Push(command);
}

Result Channel::getPaused(bool* paused) const {
  if (paused == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  *paused = slot->paused;
  return Result::Ok;
}

Result Channel::setPosition(unsigned position, TimeUnit unit) {
  RIFFBOX_CHANNEL_SLOT();
  // A slot with no voice, or whose voice has ended, cannot seek.
  if (slot->voice == nullptr || slot->voice->Ended()) return Result::InvalidHandle;
  // Milliseconds convert to frames at kSampleRate in 64 bits, so the multiplication does not
  // overflow; the division truncates to a whole frame.
  const std::int64_t frame = unit == TimeUnit::Ms ? static_cast<std::int64_t>(position) * kSampleRate / 1000
                                                  : static_cast<std::int64_t>(position);
  // A position past the end is refused (callers fall back to the start).
  std::int64_t frames = 0;
  unsigned length = 0;
  // If getLength fails, frames stays 0 and only position 0 is accepted.
  if (slot->sound->getLength(&length, TimeUnit::Pcm) == Result::Ok) frames = length;
  if (frame > frames) return Result::InvalidParam;
  // The seek goes straight to the voice, not through the command queue; the decoder is woken to
  // decode from there, and isReady reports when it has.
  slot->voice->RequestSeek(frame);
  system_->decoder_->Wake();
  return Result::Ok;
}

Result Channel::getPosition(unsigned* position, TimeUnit unit) const {
  if (position == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  // The position comes from the voice, 0 when there is none; for Ms it converts back with
  // truncation and is narrowed to unsigned.
  const std::int64_t frame = slot->voice != nullptr ? slot->voice->PositionFrames() : 0;
  *position = static_cast<unsigned>(unit == TimeUnit::Ms ? frame * 1000 / kSampleRate : frame);
  return Result::Ok;
}

Result Channel::isPlaying(bool* playing) const {
  if (playing == nullptr) return Result::InvalidParam;
  // Resolves the slot without the macro, so a stale handle reports not playing with Ok rather than
  // InvalidHandle.
  std::lock_guard lock(system_->mutex_);
  const auto* slot = system_->SlotOf(this);
  *playing = slot != nullptr && system_->SlotPlaying(*slot);
  return Result::Ok;
}

Result Channel::isReady(bool* ready) const {
  if (ready == nullptr) return Result::InvalidParam;
  // A slot without a voice, or with an ended voice, counts as ready.
  RIFFBOX_CHANNEL_SLOT();
  *ready = slot->voice == nullptr || slot->voice->Ended() || slot->voice->SeekDecoded();
  return Result::Ok;
}

Result Channel::stop() {
  RIFFBOX_CHANNEL_SLOT();
  // StopSlot runs while this call still holds the system's lock.
  return system_->StopSlot(slot_);
}

Result Channel::addDSP(Dsp* dsp) {
  RIFFBOX_CHANNEL_SLOT();
  return system_->AttachDsp(dsp, static_cast<int>(slot_));
}

Result Channel::getCurrentSound(Sound** sound) const {
  if (sound == nullptr) return Result::InvalidParam;
  RIFFBOX_CHANNEL_SLOT();
  *sound = slot->sound;
  return Result::Ok;
}

#undef RIFFBOX_CHANNEL_SLOT

}  // namespace sound
