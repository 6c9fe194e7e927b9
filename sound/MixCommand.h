// A change handed from the control threads to the mixer through the command
// queue. Applied at the start of the next mix block, in the order pushed, so a
// change made during block k is heard from the first sample of block k+1.
#pragma once

#include <cstdint>

namespace sound {

class Voice;
class Dsp;
class RecordInput;

struct MixCommand {
  enum class Kind : std::uint8_t {
    SetVoice,      // slot, voice (null = silent slot)
    SetPaused,     // slot, flag
    StartAt,       // slot, block: unpaused from the first sample of that mix block
    SetVolume,     // slot (-1 master), value
    SetPan,        // slot, value
    SetMute,       // slot, flag
    AddDsp,        // slot (-1 master), dsp appended to the end of the chain
    RemoveDsp,     // slot (-1 master), dsp
    RecordStart,   // samples, frames, channels, flag = loop, input (null = silence)
    RecordStop,
    MarkBlock,     // the mixer notes the block it applies this in (MarkedBlock)
  };
  Kind kind;
  bool flag = false;
  int slot = 0;
  float value = 0;
  Voice* voice = nullptr;
  Dsp* dsp = nullptr;
  std::int16_t* samples = nullptr;
  unsigned frames = 0;
  int channels = 0;
  RecordInput* input = nullptr;
  std::uint64_t block = 0;
};

}  // namespace sound
