// A block's music before it is rendered: General MIDI channel set-ups and
// notes placed in beats from the block's first downbeat. Pickup notes sit at
// negative beats (down to -pickupBeats).
#pragma once

#include <vector>

namespace contentgen {

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

struct ChannelSetup {
  int channel = 0;
  int bank = 0;      // 128 selects a drum kit
  int program = 0;   // General MIDI program (0-based) or kit number
  int volume = 100;  // CC 7
  int pan = 64;      // CC 10
  int reverb = 40;   // CC 91
  int chorus = 0;    // CC 93
};

struct NoteEvent {
  double beat = 0;    // start, in beats from the first downbeat
  double length = 0;  // in beats
  int channel = 0;
  int key = 60;
  int velocity = 90;
};

struct NoteSequence {
  std::vector<ChannelSetup> channels;
  std::vector<NoteEvent> notes;
  double lengthBeats = 0;  // the part, without the pickup
  double pickupBeats = 0;  // lead-in before the first downbeat
};

}  // namespace contentgen
