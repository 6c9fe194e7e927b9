/*
 * Maps sixteenth steps to swung beat times and reads rhythm strings at 16 characters per bar.
 * AddNote combines StepBeat with seeded random timing and velocity jitter. Every jittered note
 * draws from the one generator, so a grid's output depends on the order of its calls as well as on
 * its seed.
 */
#include "contentgen/RhythmGrid.h"

#include <algorithm>
#include <cmath>

namespace contentgen {

RhythmGrid::RhythmGrid(double swing, bool swingSixteenths, uint32_t seed)
    : swing_(swing), swingSixteenths_(swingSixteenths), rng_(seed) {}

double RhythmGrid::StepBeat(int step) const {
  // Floor division by 4, so negative steps fall in the previous beat: step -1 gives beat -1 with
  // within 3.
  const int beat = step >= 0 ? step / 4 : -((-step + 3) / 4);
  const int within = step - beat * 4;
  double offset = within * 0.25;
  if (swingSixteenths_) {
    // Swing the second sixteenth of every eighth-note pair.
    const double pair = within / 2 * 0.5;
    // Example with swing 0.6: within 0, 1, 2, 3 give offsets 0, 0.3, 0.5 and 0.8.
    offset = pair + (within % 2 ? swing_ * 0.5 : 0.0);
  } else {
    // Swing the off-beat eighth; the sixteenths in between follow.
    const double points[4] = {0.0, swing_ * 0.5, swing_, swing_ + (1.0 - swing_) * 0.5};
    // Example with swing 0.6: offsets 0, 0.3, 0.6 and 0.8. Swing 0.5 gives the straight grid 0,
    // 0.25, 0.5, 0.75.
    offset = points[within];
  }
  return beat + offset;
}

std::vector<RhythmGrid::Hit> RhythmGrid::HitsInBar(const std::string& pattern, int bar) {
  std::vector<Hit> hits;
  if (pattern.empty()) return hits;
  // A 32-character pattern has two bars, so odd bars read characters 16..31. A pattern shorter
  // than 16 counts as one bar, and its hits stop at its end.
  const int barsInPattern = std::max<int>(1, static_cast<int>(pattern.size()) / 16);
  const int offset = (bar % barsInPattern) * 16;
  for (int i = 0; i < 16 && offset + i < static_cast<int>(pattern.size()); ++i) {
    const char c = pattern[offset + i];
    if (c == '.' || c == '-' || c == ' ') continue;
    Hit hit;
    hit.step = i;
    hit.symbol = c;
    int j = i + 1;
    while (j < 16 && offset + j < static_cast<int>(pattern.size()) && pattern[offset + j] == '-') ++j;
    hit.lengthSteps = j - i;
    hits.push_back(hit);
  }
  return hits;
}

int RhythmGrid::Jitter(int amount) {
  if (amount <= 0) return 0;
  std::uniform_int_distribution<int> d(-amount, amount);
  return d(rng_);
}

void RhythmGrid::AddNote(NoteSequence& seq, int channel, int key, int absStep, double lengthBeats,
                         int velocity, double timingJitterBeats) {
  std::uniform_real_distribution<double> t(-timingJitterBeats, timingJitterBeats);
  NoteEvent note;
  note.channel = channel;
  note.key = std::clamp(key, 0, 127);
  note.beat = StepBeat(absStep) + (timingJitterBeats > 0 ? t(rng_) : 0.0);
  // Lengths are at least 0.05 beats. Velocity gets up to ±5 of jitter and is kept in 1..127.
  note.length = std::max(0.05, lengthBeats);
  note.velocity = std::clamp(velocity + Jitter(5), 1, 127);
  seq.notes.push_back(note);
}

}  // namespace contentgen
