// The master channel group: every channel mixes into it; its volume and
// effect chain act on the whole mix.
#pragma once

#include "sound/Result.h"

namespace sound {

class Dsp;
class System;

class ChannelGroup {
 public:
  ChannelGroup(const ChannelGroup&) = delete;
  ChannelGroup& operator=(const ChannelGroup&) = delete;

  Result setVolume(float volume);
  Result getVolume(float* volume) const;
  // Pauses (or unpauses) every channel now in the group.
  Result overridePaused(bool paused);
  // Stops every channel.
  Result stop();
  Result addDSP(Dsp* dsp);
  Result getNumChannels(int* count) const;

 private:
  friend class System;
  explicit ChannelGroup(System* system) : system_(system) {}
  System* system_;
};

}  // namespace sound
