// A handle to a playing (or paused) sound. Handles stay valid while their
// channel is not handed to another sound; a stale handle answers
// InvalidHandle and playSound(Reuse) treats it like Free. Any thread may call.
#pragma once

#include <cstdint>

#include "sound/Result.h"
#include "sound/Types.h"

namespace sound {

class Dsp;
class Sound;
class System;

class Channel {
 public:
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // 0..1 (higher values amplify, negatives are 0).
  Result setVolume(float volume);
  Result getVolume(float* volume) const;
  // -1 (left) .. 1 (right); see Mixer.h for the pan law.
  Result setPan(float pan);
  Result getPan(float* pan) const;
  Result setMute(bool mute);
  Result getMute(bool* mute) const;
  // Unpausing during mix block k starts the sound at the first sample of
  // block k+1.
  Result setPaused(bool paused);
  Result getPaused(bool* paused) const;
  // Unpauses the channel so that it sounds from the first sample of mix
  // block `block` (see CurrentMixBlockRealTime); a block already begun
  // starts it as setPaused(false) does. It counts as unpaused from now on.
  Result startAtMixBlock(std::uint64_t block);
  Result setPosition(unsigned position, TimeUnit unit);
  Result getPosition(unsigned* position, TimeUnit unit) const;
  // True while the sound has not ended or been stopped (also when paused).
  Result isPlaying(bool* playing) const;
  // True once the sound is decoded from the position last set (or it
  // ended): unpaused now, it starts whole.
  Result isReady(bool* ready) const;
  Result stop();
  // Appends the unit to the end of this channel's chain.
  Result addDSP(Dsp* dsp);
  Result getCurrentSound(Sound** sound) const;

 private:
  friend class System;
  Channel(System* system, unsigned slot, std::uint64_t generation)
      : system_(system), slot_(slot), generation_(generation) {}

  System* system_;
  unsigned slot_;
  std::uint64_t generation_;
};

}  // namespace sound
