// Turns sixteenth-note rhythm strings into timed notes, with the style's
// swing and a small, seeded human feel (timing and velocity).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "contentgen/NoteSequence.h"

namespace contentgen {

class RhythmGrid {
 public:
  RhythmGrid(double swing, bool swingSixteenths, uint32_t seed);

  // Beat position of sixteenth step `step` (0-based, any bar) with swing.
  double StepBeat(int step) const;

  // One hit of a rhythm string: its step within the bar, length in steps
  // (the character plus the '-' holds after it) and the character.
  struct Hit {
    int step = 0;
    int lengthSteps = 1;
    char symbol = 'x';
  };
  // Hits of bar `bar` of the pattern (a 32-step pattern alternates bars).
  static std::vector<Hit> HitsInBar(const std::string& pattern, int bar);

  // Adds a note at absolute sixteenth step with humanised timing/velocity.
  void AddNote(NoteSequence& seq, int channel, int key, int absStep, double lengthBeats, int velocity,
               double timingJitterBeats = 0.012);
  int Jitter(int amount);

 private:
  double swing_;
  bool swingSixteenths_;
  std::mt19937 rng_;
};

}  // namespace contentgen
