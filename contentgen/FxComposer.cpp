// Chord-independent families: effect instruments (risers, impacts, sweeps)
// and rap-style vocal chops. Pitched material stays on D, which both keys
// of the pack (D and G) contain.
#include "contentgen/BlockComposer.h"
#include "contentgen/RhythmGrid.h"

namespace contentgen {

namespace {

constexpr int kFxChannel = 10;
constexpr int kRapChannel = 8;

}  // namespace

void ComposeFx(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  RhythmGrid grid(style.swing, false, plan.seed);
  const int bars = plan.barsPerPart;
  const int last = (bars - 1) * 16;
  seq.channels.push_back({kFxChannel, 0, plan.program, 100, 64, 80, 30});
  seq.channels.push_back({kDrumChannel, kDrumBank, 0, 100, 64, 60, 0});
  switch (plan.program) {
    case 119:  // reverse cymbal swelling into the next part
      grid.AddNote(seq, kFxChannel, 60, last, 4.0, 110, 0.0);
      break;
    case 47:  // timpani roll and an impact on the downbeat
      grid.AddNote(seq, kDrumChannel, 49, 0, 4.0, 112, 0.0);
      grid.AddNote(seq, kDrumChannel, 36, 0, 1.0, 120, 0.0);
      for (int i = 0; i < 16; ++i) grid.AddNote(seq, kFxChannel, 38, last + i, 0.3, 50 + i * 4, 0.0);
      break;
    case 95: {  // sweep pad rising over the last two bars
      const int notes[4] = {50, 57, 62, 69};
      for (int i = 0; i < 4; ++i) grid.AddNote(seq, kFxChannel, notes[i], last - 16 + i * 8, 2.2, 90, 0.0);
      break;
    }
    default:  // hits: one impact per phrase
      for (int bar = 0; bar < bars; bar += 4) {
        grid.AddNote(seq, kFxChannel, 62, bar * 16, 2.0, 110, 0.0);
        grid.AddNote(seq, kDrumChannel, 57, bar * 16, 2.0, 100, 0.0);
      }
      break;
  }
}

void ComposeRap(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  seq.channels.push_back({kRapChannel, 0, plan.program, 104, 64, 25, 0});
  RhythmGrid grid(style.swing, true, plan.seed);
  const std::string flows[2] = {"x.x.xx.x..x.x.x.", "xx.x.x..x.xx.x.."};
  const std::string& flow = flows[plan.pattern % 2];
  const int bars = plan.kind == BlockKind::Ending ? plan.barsPerPart - 2 : plan.barsPerPart;
  for (int bar = 0; bar < bars; ++bar) {
    for (const auto& hit : RhythmGrid::HitsInBar(flow, bar)) {
      // Spoken rhythm: D with a drop to A at the end of each second bar.
      const int key = bar % 2 == 1 && hit.step >= 12 ? 45 : 50;
      grid.AddNote(seq, kRapChannel, key, bar * 16 + hit.step, 0.18, hit.step % 4 == 0 ? 100 : 82);
    }
  }
}

}  // namespace contentgen
