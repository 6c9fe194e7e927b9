// Where the mixer's blocks go. A real-time output runs the mixer on its own
// thread (or the device's callback) from Start to Stop; the NRT writer mixes
// only when asked, one block per RenderBlock.
#pragma once

#include <cstdint>
#include <functional>

#include "sound/Result.h"

namespace sound {

class Mixer;

class Output {
 public:
  virtual ~Output() = default;
  virtual Result Start(Mixer& mixer) = 0;
  virtual void Stop() = 0;
  virtual bool IsRealTime() const = 0;
  virtual Result RenderBlock() { return Result::Unsupported; }

  // Recording from a real input; outputs without one record silence through
  // the mixer instead (HasInput false).
  virtual bool HasInput() const { return false; }
  virtual Result StartInput(std::int16_t* /*samples*/, unsigned /*frames*/, int /*channels*/, bool /*loop*/) {
    return Result::Unsupported;
  }
  virtual void StopInput() {}
  virtual unsigned InputPosition() const { return 0; }
  virtual bool InputRunning() const { return false; }

  // A device that went away under a running stream (unplugged, its sound
  // server gone): the stream has ended by itself and mixes no more.
  enum class Loss { Output, Input };
  // Called once per lost stream, on the device's own thread after its last
  // callback; set before Start.
  virtual void SetLossHandler(std::function<void(Loss)> /*handler*/) {}
  virtual bool Lost() const { return false; }
  // Blocks the device played out before the mixer delivered them.
  virtual std::uint64_t DeviceUnderruns() const { return 0; }
  // Input the device dropped because the recording did not take it in time.
  virtual std::uint64_t InputOverruns() const { return 0; }
  // Seconds from a block leaving the mixer to its sound at the device, as
  // the device reports it (0 when unknown).
  virtual double OutputLatency() const { return 0; }
  // For a recording from the input: seconds from the moment its first frame
  // was taken at the input to the moment mix block `block` sounds at the
  // output, by the device's own time stamps. False when the device cannot
  // tell (then the recording is taken to begin with the block).
  virtual bool InputLeadOver(std::uint64_t /*block*/, double* /*seconds*/) const { return false; }
  // Times a lead had to be taken from the stamps again because the input's
  // relation to the mix, counted from an earlier recording, no longer held.
  virtual std::uint64_t InputRealignments() const { return 0; }
};

}  // namespace sound
