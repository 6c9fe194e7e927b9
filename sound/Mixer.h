// The mixing core: applies queued changes and mixes one block of every
// unpaused channel through its effect chain, pan and gain into the master
// group, which runs its own chain and volume.
//
// Threads: Push* from control threads, serialised by the System lock (the
// queue has one producer). Everything named ...RealTime runs on the output's
// mixer thread (or in System::update for the NRT writer): no allocation, no
// lock, no I/O, no logging. All memory is made in the constructor.
//
// Pan law: stereo sounds are balanced (centre = both sides at unity, full
// left = left side only); mono sounds use constant power (centre = -3 dB on
// each side). Playback and export share this code, so they sound the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/MixCommand.h"
#include "sound/Spectrum.h"
#include "sound/SpscRing.h"

namespace sound {

class Dsp;
class RecordInput;
class Voice;

class Mixer {
 public:
  static constexpr unsigned kMaxChannelUnits = 16;
  static constexpr unsigned kMaxMasterUnits = 32;
  static constexpr int kMasterSlot = -1;

  Mixer(unsigned channelCount, unsigned blockFrames, std::size_t queueCapacity);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  unsigned BlockFrames() const { return blockFrames_; }
  unsigned ChannelCount() const { return static_cast<unsigned>(slots_.size()); }

  // Control side (one producer at a time). False when the queue is full.
  bool Push(const MixCommand& command);
  // Number of commands pushed so far; an object removed by command n may be
  // freed once Applied() >= n.
  std::uint64_t Pushed() const { return pushed_; }
  std::uint64_t Applied() const { return applied_.load(std::memory_order_acquire); }
  const std::atomic<std::uint64_t>& AppliedCounter() const { return applied_; }

  // Mixer side: one block of interleaved stereo into `out`.
  void RunBlockRealTime(float* out) noexcept;
  // Mixer side, for the NRT writer: applies pending changes and tells whether
  // every unpaused channel has its next block decoded.
  void ApplyCommandsRealTime() noexcept;
  bool VoicesReadyRealTime() noexcept;

  // Any thread.
  float CpuPercent() const { return cpuPercent_.load(std::memory_order_relaxed); }
  std::uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  std::uint64_t BlocksMixed() const { return blocks_.load(std::memory_order_relaxed); }
  unsigned RecordPosition() const { return recordPosition_.load(std::memory_order_acquire); }
  bool Recording() const { return recording_.load(std::memory_order_acquire); }
  // The block in which the last MarkBlock or RecordStart command was
  // applied: changes pushed just before it are heard from that block's
  // first sample, a recording of the mix begins with it.
  std::uint64_t MarkedBlock() const { return markedBlock_.load(std::memory_order_acquire); }
  const Spectrum& GetSpectrum() const { return spectrum_; }

 private:
  struct Slot {
    Voice* voice = nullptr;
    bool paused = true;
    std::uint64_t startAt = 0;  // waiting to start with this block (0: not waiting)
    bool mute = false;
    float volume = 1;
    float pan = 0;
    unsigned unitCount = 0;
    Dsp* units[kMaxChannelUnits] = {};
  };

  void ApplyRealTime(const MixCommand& command) noexcept;
  static void AddUnitRealTime(Dsp** units, unsigned& count, unsigned capacity, Dsp* dsp) noexcept;
  static void RemoveUnitRealTime(Dsp** units, unsigned& count, Dsp* dsp) noexcept;
  void MixSlotRealTime(Slot& slot) noexcept;
  void RecordRealTime(const float* out) noexcept;

  const unsigned blockFrames_;
  std::vector<Slot> slots_;
  SpscRing<MixCommand> queue_;
  std::uint64_t pushed_ = 0;
  std::atomic<std::uint64_t> applied_{0};
  std::uint64_t appliedLocal_ = 0;

  float masterVolume_ = 1;
  unsigned masterUnitCount_ = 0;
  Dsp* masterUnits_[kMaxMasterUnits] = {};

  std::vector<float> mix_;
  std::vector<float> voiceBuffer_;
  std::vector<float> scratch_;

  // Recording on the mixer thread: from a record input, or silence (outputs
  // without an input device).
  RecordInput* recordInput_ = nullptr;
  std::int16_t* recordSamples_ = nullptr;
  unsigned recordFrames_ = 0;
  int recordChannels_ = 0;
  bool recordLoop_ = false;
  std::atomic<unsigned> recordPosition_{0};
  std::atomic<bool> recording_{false};

  Spectrum spectrum_;
  std::atomic<float> cpuPercent_{0};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> blocks_{0};
  std::atomic<std::uint64_t> markedBlock_{0};
};

}  // namespace sound
