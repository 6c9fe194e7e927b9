// A built-in effect's signal processing. Made (and all its memory sized) on a
// control thread; after that only the mixer calls it, in place on
// interleaved stereo, never allocating.
#pragma once

namespace sound {

class Effect {
 public:
  virtual ~Effect() = default;
  // New parameter values (already clamped, in the type's documented order).
  virtual void SetParametersRealTime(const float* values) noexcept = 0;
  virtual void ProcessRealTime(float* stereo, unsigned frames) noexcept = 0;
};

}  // namespace sound
