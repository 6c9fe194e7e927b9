// The built-in effect types by number. These numbers are what DSP.DSPTYPE
// means in the content database, and the parameter lists below are what
// DSP.DSPPARAM's values ("v0;v1;...") set, in order. Values outside a
// parameter's range are clamped. Never renumber: stored presets use them.
//
//  no  type          parameters (index: name [min..max] default)
//   1  Lowpass       0: cutoff Hz [10..22000] 5000; 1: resonance Q [0.1..10] 0.707
//   2  Highpass      0: cutoff Hz [10..22000] 5000; 1: resonance Q [0.1..10] 0.707
//   3  Echo          0: delay ms [10..5000] 500; 1: feedback [0..1] 0.5; 2: dry [0..1] 1; 3: wet [0..1] 1
//   4  Delay         0: delay ms [0..5000] 250; 1: dry [0..1] 1; 2: wet [0..1] 1   (one copy, no feedback)
//   5  ParamEq       0: center Hz [20..22000] 8000; 1: bandwidth octaves [0.2..5] 1;
//                    2: gain, linear [0.05..3] 1
//   6  Chorus        0: dry [0..1] 0.5; 1: wet [0..1] 0.5; 2: delay ms [1..100] 40;
//                    3: rate Hz [0..20] 0.8; 4: depth [0..1] 0.03; 5: feedback [0..0.95] 0
//   7  Flanger       0: dry [0..1] 0.45; 1: wet [0..1] 0.55; 2: depth [0.01..1] 1; 3: rate Hz [0..20] 0.1
//   8  Distortion    0: level [0..1] 0.5
//   9  Compressor    0: threshold dB [-60..0] 0; 1: ratio [1..50] 2.5; 2: attack ms [0.1..500] 20;
//                    3: release ms [10..5000] 250; 4: make-up gain dB [0..30] 0
//  10  Reverb        0: room size [0..1] 0.5; 1: damping [0..1] 0.5; 2: wet [0..1] 0.33;
//                    3: dry [0..1] 0.66; 4: width [0..1] 1
//  11  Tremolo       0: rate Hz [0.1..20] 5; 1: depth [0..1] 1
//  12  Limiter       0: release ms [1..1000] 10; 1: ceiling dB [-12..0] 0; 2: input gain dB [0..12] 0
#pragma once

#include <memory>
#include <span>

#include "sound/Effect.h"

namespace sound {

enum class EffectType : int {
  Lowpass = 1,
  Highpass = 2,
  Echo = 3,
  Delay = 4,
  ParamEq = 5,
  Chorus = 6,
  Flanger = 7,
  Distortion = 8,
  Compressor = 9,
  Reverb = 10,
  Tremolo = 11,
  Limiter = 12,
};

inline constexpr int kMaxEffectParameters = 8;

struct EffectParameter {
  const char* name;
  float min;
  float max;
  float defaultValue;
};

struct EffectInfo {
  EffectType type;
  const char* name;
  std::span<const EffectParameter> parameters;
};

// Null for a number that is no effect type.
const EffectInfo* FindEffectInfo(int type);
std::unique_ptr<Effect> CreateEffect(EffectType type);

}  // namespace sound
