// A measuring unit placed last on a sound system's master group: it sees
// every mixed block on the mixing thread just before the output takes it
// (only the master volume comes after it, so keep that at full). Benchmarks
// use it to tell when sound first left the mixer and which thread mixes.
//
// The unit lives as long as the system (the system frees it); the tap must
// outlive the system.
#pragma once

#include <cstring>

#include "sound/ChannelGroup.h"
#include "sound/Dsp.h"
#include "sound/System.h"

namespace bench_support {

class MixTap {
 public:
  virtual ~MixTap() = default;

  // Adds the unit at the end of the master chain; add it after anything
  // else that goes there.
  sound::Result Attach(sound::System& system) {
    sound::ChannelGroup* master = nullptr;
    sound::Result result = system.getMasterChannelGroup(&master);
    if (result != sound::Result::Ok) return result;
    sound::DspDescription description;
    description.name = "measuring tap";
    description.channels = 2;
    description.read = &MixTap::Read;
    description.userData = this;
    sound::Dsp* unit = nullptr;
    if ((result = system.createDSP(description, &unit)) != sound::Result::Ok) return result;
    (void)unit->setUserData(this);
    return master->addDSP(unit);
  }

 protected:
  // Mixing thread: no allocation, no lock, no I/O.
  virtual void OnBlockRealTime(const float* interleaved, unsigned frames) noexcept = 0;

 private:
  static sound::Result Read(sound::Dsp& dsp, const float* in, float* out, unsigned length, int inChannels,
                            int outChannels) {
    if (inChannels == outChannels) std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(inChannels));
    void* user = nullptr;
    (void)dsp.getUserData(&user);
    if (user != nullptr) static_cast<MixTap*>(user)->OnBlockRealTime(in, length);
    return sound::Result::Ok;
  }
};

}  // namespace bench_support
