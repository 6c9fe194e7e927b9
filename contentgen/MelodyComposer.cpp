// Lead melodies. The tune of a variation is chosen once from the style and
// the pattern (not the chord), as scale degrees above the chord root, so the
// same motif appears transposed on every chord; strong beats land on chord
// tones.
#include <algorithm>
#include <random>

#include "contentgen/BlockComposer.h"
#include "contentgen/Harmony.h"
#include "contentgen/RhythmGrid.h"

namespace contentgen {

namespace {

constexpr int kLeadChannel = 5;

struct MotifNote {
  int step;    // within the two-bar motif
  int degree;  // index into the scale (may exceed it: next octave)
  int lengthSteps;
  int chordTone;  // 0 root, 1 third, 2 fifth; -1 for a scale step
};

std::vector<MotifNote> MakeMotif(const StyleDef& style, int pattern, bool answer) {
  std::mt19937 rng(static_cast<uint32_t>(style.genreId * 7919 + pattern * 104729 + (answer ? 17 : 0)));
  const int scaleSize = style.leadPentatonic ? 5 : 7;
  // Scale indexes of root, third and fifth (pentatonic: the third of a
  // major scale shape; the chord tone itself is taken from the chord).
  const int chordDegrees7[3] = {0, 2, 4};
  const int chordDegrees5[3] = {0, 1, 3};
  std::vector<int> starts;
  for (int bar = 0; bar < 2; ++bar) {
    for (const auto& hit : RhythmGrid::HitsInBar(style.leadRhythm, bar)) {
      // The variation pattern plays the rhythm an eighth later on odd bars.
      const int shift = pattern == 1 && bar == 1 ? 2 : 0;
      if (hit.step + shift < 16) starts.push_back(bar * 16 + hit.step + shift);
    }
  }
  std::vector<MotifNote> motif;
  int degree = scaleSize;  // start an octave above the root
  for (size_t i = 0; i < starts.size(); ++i) {
    const int step = starts[i];
    const int next = i + 1 < starts.size() ? starts[i + 1] : 32;
    const bool strong = step % 8 == 0;
    int chordTone = -1;
    if (strong) {
      const int* chordDegrees = scaleSize == 5 ? chordDegrees5 : chordDegrees7;
      chordTone = static_cast<int>(rng() % 3);
      const int octave = std::clamp(degree / scaleSize, 1, 2);
      degree = octave * scaleSize + chordDegrees[chordTone];
    } else {
      const int moves[4] = {-1, 1, -2, 2};
      degree = std::clamp(degree + moves[rng() % 4], scaleSize - 2, scaleSize * 2 + 2);
    }
    motif.push_back({step, degree, std::max(1, std::min(next - step, 8)), chordTone});
  }
  if (answer && !motif.empty()) {
    // The answer phrase comes home to the root and holds it.
    motif.back().degree = scaleSize;
    motif.back().chordTone = 0;
    motif.back().lengthSteps = std::max(motif.back().lengthSteps, 4);
  }
  return motif;
}

int DegreeToKey(const MotifNote& note, const StyleDef& style, const ChordDef& chord, int rootKey) {
  const int degree = note.degree;
  const int size = style.leadPentatonic ? 5 : 7;
  if (note.chordTone >= 0) {
    const int octave = degree >= 0 ? degree / size : -((-degree + size - 1) / size);
    return rootKey + octave * 12 + ChordIntervals(chord.quality)[note.chordTone];
  }
  if (style.leadPentatonic) {
    const auto scale = PentatonicFor(chord.quality);
    const int octave = degree >= 0 ? degree / 5 : -((-degree + 4) / 5);
    return rootKey + octave * 12 + scale[degree - octave * 5];
  }
  const auto scale = ScaleFor(chord.quality);
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  return rootKey + octave * 12 + scale[degree - octave * 7];
}

}  // namespace

void ComposeMelody(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  const ChordDef* chord = FindChord(plan.chordId);
  if (!chord) return;
  seq.channels.push_back({kLeadChannel, 0, plan.program, 100, 64, 55, 20});
  RhythmGrid grid(style.swing, style.swingSixteenths, plan.seed);
  const int pattern = plan.kind == BlockKind::Variation ? (plan.pattern + 1) % 2 : plan.pattern % 2;
  const auto call = MakeMotif(style, pattern, false);
  const auto answer = MakeMotif(style, pattern, true);
  // Melody roots sit between F#3 and F4 so that tunes stay singable.
  const int rootKey = KeyAtOrAbove(chord->root, 54);
  const int phrases = plan.kind == BlockKind::Ending ? 3 : plan.barsPerPart / 2;
  for (int phrase = 0; phrase < phrases; ++phrase) {
    const auto& motif = phrase % 2 == 0 ? call : answer;
    for (const auto& note : motif) {
      const int key = DegreeToKey(note, style, *chord, rootKey);
      grid.AddNote(seq, kLeadChannel, key, phrase * 32 + note.step, note.lengthSteps * 0.25 * 0.9,
                   note.step % 4 == 0 ? 96 : 84);
    }
  }
  if (plan.kind == BlockKind::Ending) {
    grid.AddNote(seq, kLeadChannel, rootKey + 12, phrases * 32, 4.0, 92, 0.0);
  }
}

}  // namespace contentgen
