/*
 * Produces each output block on the mixer thread. It notes the block number, drains the command
 * queue, clears the mix, and starts slots whose start block has come. Each playing slot goes
 * through its units, pan and volume into the mix, then the master units and master volume run, and
 * the result is published to the spectrum and the recording. Slot state is changed only by
 * ApplyRealTime on this thread, so no lock is needed. The control side sees progress through the
 * atomics applied_, markedBlock_, recordPosition_, recording_ and blocks_.
 */
#include "sound/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/Dsp.h"
#include "sound/RealTimeSection.h"
#include "sound/RecordInput.h"
#include "sound/Types.h"
#include "sound/Voice.h"

namespace sound {

namespace {
// Set at the start of RunBlockRealTime and read only on the thread that ran it, by ApplyRealTime
// and CurrentMixBlockRealTime.
thread_local std::uint64_t t_currentBlock = 0;
}  // namespace

std::uint64_t CurrentMixBlockRealTime() noexcept { return t_currentBlock; }

Mixer::Mixer(unsigned channelCount, unsigned blockFrames, std::size_t queueCapacity)
    : blockFrames_(blockFrames),
      slots_(channelCount),
      queue_(queueCapacity),
      mix_(2 * blockFrames),
      voiceBuffer_(2 * blockFrames),
      scratch_(2 * blockFrames) {}

// pushed_ counts only accepted commands, so it lines up with Applied().
bool Mixer::Push(const MixCommand& command) {
  if (!queue_.Push(command)) return false;
  ++pushed_;
  return true;
}

void Mixer::AddUnitRealTime(Dsp** units, unsigned& count, unsigned capacity, Dsp* dsp) noexcept {
  // When the chain is full, the unit is not added.
  if (count < capacity) units[count++] = dsp;
}

// Shifts the later units down so the chain keeps its order. Only the first match is removed, and a
// unit that is not present leaves the chain unchanged.
void Mixer::RemoveUnitRealTime(Dsp** units, unsigned& count, Dsp* dsp) noexcept {
  for (unsigned i = 0; i < count; ++i) {
    if (units[i] != dsp) continue;
    for (unsigned j = i + 1; j < count; ++j) units[j - 1] = units[j];
    units[--count] = nullptr;
    return;
  }
}

void Mixer::ApplyRealTime(const MixCommand& command) noexcept {
  // Only SetVolume, AddDsp and RemoveDsp look for kMasterSlot. The other kinds take a channel slot
  // from 0 to the channel count minus 1.
  const bool master = command.slot == kMasterSlot;
  Slot* slot = master ? nullptr : &slots_[static_cast<std::size_t>(command.slot)];
  switch (command.kind) {
    case MixCommand::Kind::SetVoice:
      slot->voice = command.voice;
      // Clearing startAt cancels any pending StartAt for the slot.
      slot->startAt = 0;
      break;
    case MixCommand::Kind::SetPaused:
      slot->paused = command.flag;
      slot->startAt = 0;
      break;
    case MixCommand::Kind::StartAt:
      // A block already begun (or this one) starts it now.
      slot->paused = command.block > t_currentBlock;
      slot->startAt = slot->paused ? command.block : 0;
      break;
    case MixCommand::Kind::SetVolume:
      if (master) masterVolume_ = command.value;
      else slot->volume = command.value;
      break;
    case MixCommand::Kind::SetPan: slot->pan = command.value; break;
    case MixCommand::Kind::SetMute: slot->mute = command.flag; break;
    case MixCommand::Kind::AddDsp:
      if (master) AddUnitRealTime(masterUnits_, masterUnitCount_, kMaxMasterUnits, command.dsp);
      else AddUnitRealTime(slot->units, slot->unitCount, kMaxChannelUnits, command.dsp);
      break;
    case MixCommand::Kind::RemoveDsp:
      if (master) RemoveUnitRealTime(masterUnits_, masterUnitCount_, command.dsp);
      else RemoveUnitRealTime(slot->units, slot->unitCount, command.dsp);
      break;
    case MixCommand::Kind::RecordStart:
      recordSamples_ = command.samples;
      recordFrames_ = command.frames;
      recordChannels_ = command.channels;
      recordLoop_ = command.flag;
      recordInput_ = command.input;
      // The input restarts before the position is reset.
      if (recordInput_ != nullptr) recordInput_->BeginRealTime();
      recordPosition_.store(0, std::memory_order_release);
      // The position is stored before the flag is released, so a reader that sees Recording() true
      // also sees the reset position.
      recording_.store(true, std::memory_order_release);
      markedBlock_.store(t_currentBlock, std::memory_order_release);
      break;
    case MixCommand::Kind::RecordStop:
      recordSamples_ = nullptr;
      recordInput_ = nullptr;
      recording_.store(false, std::memory_order_release);
      break;
    case MixCommand::Kind::MarkBlock:
      markedBlock_.store(t_currentBlock, std::memory_order_release);
      break;
  }
}

void Mixer::ApplyCommandsRealTime() noexcept {
  MixCommand command;
  bool any = false;
  while (queue_.Pop(command)) {
    ApplyRealTime(command);
    ++appliedLocal_;
    any = true;
  }
  // Published once after the whole drain. Once Applied() reaches n, command n has taken effect,
  // and an object it removed is no longer in any slot.
  if (any) applied_.store(appliedLocal_, std::memory_order_release);
}

bool Mixer::VoicesReadyRealTime() noexcept {
  for (Slot& slot : slots_) {
    // Only unpaused slots that have a voice need a whole block ready.
    if (slot.voice != nullptr && !slot.paused && !slot.voice->HasFramesReadyRealTime(blockFrames_)) return false;
  }
  return true;
}

void Mixer::MixSlotRealTime(Slot& slot) noexcept {
  Voice& voice = *slot.voice;
  if (voice.Ended()) return;
  const unsigned got = voice.ReadRealTime(voiceBuffer_.data(), blockFrames_);
  // A short read from a voice that has not ended counts as an underrun.
  if (got < blockFrames_ && !voice.Ended()) underruns_.fetch_add(1, std::memory_order_relaxed);
  float* buffer = voiceBuffer_.data();
  float* scratch = scratch_.data();
  // The units run before the mute and volume check, so their state keeps advancing while the slot
  // is silent.
  for (unsigned i = 0; i < slot.unitCount; ++i) slot.units[i]->ProcessRealTime(buffer, scratch, blockFrames_);
  if (slot.mute || slot.volume == 0) return;
  float left, right;
  if (voice.Channels() == 2) {
    // Stereo balance: pan 0.5 gives left 0.5 and right 1.
    left = slot.pan > 0 ? 1 - slot.pan : 1;
    right = slot.pan < 0 ? 1 + slot.pan : 1;
  } else {
    // Constant power: pan -1 gives an angle of 0 (left 1, right 0), and pan 0 gives pi/4 (about
    // 0.707 on each side).
    const double angle = (slot.pan + 1) * std::numbers::pi / 4;
    left = static_cast<float>(std::cos(angle));
    right = static_cast<float>(std::sin(angle));
  }
  left *= slot.volume;
  right *= slot.volume;
  float* mix = mix_.data();
  for (unsigned i = 0; i < blockFrames_; ++i) {
    mix[2 * i] += buffer[2 * i] * left;
    mix[2 * i + 1] += buffer[2 * i + 1] * right;
  }
}

void Mixer::RecordRealTime(const float* out) noexcept {
  if (recordSamples_ == nullptr) return;
  unsigned position = recordPosition_.load(std::memory_order_relaxed);
  // left counts the frames of this block still to record.
  unsigned left = blockFrames_;
  while (left > 0) {
    // At the end of the buffer a single-shot recording stops and drops its buffer and input, while
    // a looping one wraps to 0.
    if (position >= recordFrames_) {
      if (!recordLoop_) {
        recordSamples_ = nullptr;
        recordInput_ = nullptr;
        recording_.store(false, std::memory_order_release);
        break;
      }
      position = 0;
    }
    // With 1000 frames, position 900 and 256-frame blocks, 100 frames fill the end and the other
    // 156 wrap to the start.
    const unsigned n = std::min(left, recordFrames_ - position);
    std::int16_t* target = recordSamples_ + static_cast<std::size_t>(position) * static_cast<unsigned>(recordChannels_);
    if (recordInput_ != nullptr) {
      // The offset skips the frames of this block already recorded, so the input sees the output
      // in step.
      recordInput_->ReadRealTime(out + 2 * static_cast<std::size_t>(blockFrames_ - left), target, n, recordChannels_);
    } else {
      std::memset(target, 0, sizeof(std::int16_t) * n * static_cast<unsigned>(recordChannels_));
    }
    position += n;
    left -= n;
  }
  recordPosition_.store(position, std::memory_order_release);
}

void Mixer::RunBlockRealTime(float* out) noexcept {
  RealTimeSection section;
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t block = blocks_.load(std::memory_order_relaxed);
  // Set before the commands are applied, so StartAt, MarkBlock and RecordStart compare against and
  // record this block.
  t_currentBlock = block;
  ApplyCommandsRealTime();
  std::memset(mix_.data(), 0, sizeof(float) * mix_.size());
  for (Slot& slot : slots_) {
    if (slot.voice == nullptr) continue;
    // A slot waiting on a StartAt begins in the first block at or after its start block.
    if (slot.paused && slot.startAt != 0 && slot.startAt <= block) {
      slot.paused = false;
      slot.startAt = 0;
    }
    if (slot.paused) {
      slot.voice->DropStaleRealTime();
    } else {
      MixSlotRealTime(slot);
    }
  }
  float* buffer = mix_.data();
  float* scratch = scratch_.data();
  for (unsigned i = 0; i < masterUnitCount_; ++i) masterUnits_[i]->ProcessRealTime(buffer, scratch, blockFrames_);
  // The master volume comes last so that a fade also takes the effects' tails.
  for (unsigned i = 0; i < 2 * blockFrames_; ++i) out[i] = buffer[i] * masterVolume_;
  spectrum_.PublishRealTime(out, blockFrames_);
  RecordRealTime(out);
  // Incremented after the block is mixed, so BlocksMixed() is both the count of finished blocks
  // and the number of the next one.
  blocks_.fetch_add(1, std::memory_order_relaxed);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Percent of the block's play time: 256 frames at 48000 last about 5.33 ms, so 1 ms of work is
  // 18.75%.
  const double percent = seconds * kSampleRate / blockFrames_ * 100.0;
  const float previous = cpuPercent_.load(std::memory_order_relaxed);
  // Smooths the reading, with each block counting for a tenth of the new value.
  cpuPercent_.store(static_cast<float>(previous * 0.9 + percent * 0.1), std::memory_order_relaxed);
}

}  // namespace sound
