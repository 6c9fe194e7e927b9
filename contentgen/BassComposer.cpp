// Bass lines: the style's rhythm string read as chord degrees.
#include "contentgen/BlockComposer.h"
#include "contentgen/Harmony.h"
#include "contentgen/RhythmGrid.h"

namespace contentgen {

namespace {

constexpr int kBassChannel = 0;

// Maps a pattern symbol to a key relative to root: '5' is 7 above, 'L' is 5 below, 'O' is the
// octave, '3' is 3 or 4 by quality, '7' is 9 for Major chords and 10 otherwise, and 'A' is one
// below; any other symbol plays the root.
int DegreeKey(char symbol, const ChordDef& chord, int root) {
  const int third = chord.quality == ChordQuality::Minor ? 3 : 4;
  const int seventh = chord.quality == ChordQuality::Major ? 9 : 10;
  switch (symbol) {
    case '5':
      return root + 7;
    case 'L':
      return root - 5;
    case 'O':
      return root + 12;
    case '3':
      return root + third;
    case '7':
      return root + seventh;
    case 'A':
      return root - 1;
    default:
      return root;
  }
}

}  // namespace

void ComposeBass(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  const ChordDef* chord = FindChord(plan.chordId);
  if (!chord) return;
  seq.channels.push_back({kBassChannel, 0, plan.program, 112, 64, 12, 0});
  RhythmGrid grid(style.swing, style.swingSixteenths, plan.seed);
  // Roots from E1 to D#2 keep every chord in the same bass register; fifths
  // below stay above the lowest string.
  const int root = KeyAtOrAbove(chord->root, 28);
  // The two patterns swap with plan.pattern, so pattern 1 plays bass[1] as its main line and
  // bass[0] in a Variation.
  const std::string& a = style.bass[plan.pattern % 2];
  const std::string& b = style.bass[(plan.pattern + 1) % 2];
  const int bars = plan.barsPerPart;
  auto playBar = [&](const std::string& pattern, int bar) {
    for (const auto& hit : RhythmGrid::HitsInBar(pattern, bar)) {
      int key = DegreeKey(hit.symbol, *chord, root);
      // Keys that a degree puts under 28, such as 'L' or 'A' from a low root, are lifted an
      // octave.
      if (key < 28) key += 12;
      const int velocity = hit.step % 4 == 0 ? 100 : 86;
      // Positions are sixteenth steps (bar * 16 + step), and lengths are beats (steps * 0.25)
      // shortened to 92%.
      grid.AddNote(seq, kBassChannel, key, bar * 16 + hit.step, hit.lengthSteps * 0.25 * 0.92, velocity);
    }
  };
  switch (plan.kind) {
    case BlockKind::Variation:
      for (int bar = 0; bar < bars; ++bar) playBar(b, bar);
      break;
    case BlockKind::Fill:
      // The last bar is replaced by four quarter notes, one per beat: root, third, root + 7 and
      // root + 11.
      for (int bar = 0; bar < bars - 1; ++bar) playBar(a, bar);
      // Walk up the chord into the next downbeat.
      for (int i = 0; i < 4; ++i) {
        const int walk[4] = {root, DegreeKey('3', *chord, root), root + 7, root + 11};
        grid.AddNote(seq, kBassChannel, walk[i], (bars - 1) * 16 + i * 4, 0.9, 96);
      }
      break;
    case BlockKind::Ending:
      for (int bar = 0; bar < bars - 2; ++bar) playBar(a, bar);
      // A four-beat root starts on the first step of the second-to-last bar, and the last bar
      // stays empty.
      grid.AddNote(seq, kBassChannel, root, (bars - 2) * 16, 4.0, 104, 0.0);
      break;
    case BlockKind::Pickup:
    case BlockKind::Intro:
      // The lead-in sits before step 0: root + 7 one beat early at -4, then root - 1 at -2, or
      // root + 11 when root - 1 would fall under 28.
      grid.AddNote(seq, kBassChannel, root + 7, -4, 0.45, 90);
      grid.AddNote(seq, kBassChannel, root - 1 < 28 ? root + 11 : root - 1, -2, 0.45, 92);
      for (int bar = 0; bar < bars; ++bar) playBar(a, bar);
      break;
    default:
      for (int bar = 0; bar < bars; ++bar) playBar(a, bar);
      break;
  }
}

}  // namespace contentgen
