// An effect unit: a built-in effect made by type number, or a custom unit
// whose read callback runs once per mix block (the engine's clock unit).
// A unit sits in at most one chain (a channel's or the master group's).
//
// Threads: parameters may be set from any thread (atomics, picked up at the
// next block); add/remove/release go through the System like every other
// change. The read callback runs on the mixer thread and must not allocate,
// block or log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sound/Effect.h"
#include "sound/EffectType.h"
#include "sound/Result.h"

namespace sound {

class Dsp;
class System;

// in and out hold `length` interleaved frames; inChannels == outChannels == 2
// for units on the mix. Whatever the callback leaves in out goes on down the chain.
using DspReadCallback = Result (*)(Dsp& dsp, const float* in, float* out, unsigned length, int inChannels,
                                   int outChannels);

// Mixer thread only (a read callback): the index of the mix block being
// made, counted as System::BlocksMixed counts. Channel::startAtMixBlock takes
// such indexes.
std::uint64_t CurrentMixBlockRealTime() noexcept;

struct DspDescription {
  std::string name;
  unsigned version = 0;
  int channels = 2;
  DspReadCallback read = nullptr;
  void* userData = nullptr;
};

class Dsp {
 public:
  Dsp(const Dsp&) = delete;
  Dsp& operator=(const Dsp&) = delete;

  // Built-in type number (EffectType), or 0 for a custom unit.
  int getType() const { return info_ != nullptr ? static_cast<int>(info_->type) : 0; }
  Result getNumParameters(int* count) const;
  // Values are clamped to the parameter's range (EffectType.h).
  Result setParameter(int index, float value);
  Result getParameter(int index, float* value) const;
  Result setUserData(void* data);
  Result getUserData(void** data) const;
  // Takes the unit out of its chain; it can be added again.
  Result remove();
  // Removes and frees the unit; the pointer is dead afterwards.
  Result release();

  // Mixer side. `buffer` holds the block; a unit may write its result into
  // `scratch` and swap the two.
  void ProcessRealTime(float*& buffer, float*& scratch, unsigned frames) noexcept;

 private:
  friend class System;
  Dsp(System* system, const EffectInfo* info, std::unique_ptr<Effect> effect, DspDescription custom);

  System* system_;
  const EffectInfo* info_;
  std::unique_ptr<Effect> effect_;
  DspDescription custom_;
  std::array<std::atomic<float>, kMaxEffectParameters> parameters_{};
  std::atomic<std::uint32_t> parameterVersion_{1};
  std::uint32_t appliedVersion_ = 0;  // mixer only
  std::atomic<void*> userData_{nullptr};
  // Control side, under the System lock: the chain the unit is in.
  enum class Place { None, Channel, Master };
  Place place_ = Place::None;
  unsigned placeSlot_ = 0;
};

}  // namespace sound
