// Where the mixer's blocks go. A real-time output runs the mixer on its own
// thread (or the device's callback) from Start to Stop; the NRT writer mixes
// only when asked, one block per RenderBlock.
#pragma once

#include <cstdint>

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
};

}  // namespace sound
