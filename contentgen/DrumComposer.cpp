// Drum kit and hand-percussion blocks.
#include "contentgen/BlockComposer.h"
#include "contentgen/RhythmGrid.h"

namespace contentgen {

namespace {

constexpr int kKick = 36, kHat = 42, kOpenHat = 46, kRide = 51, kClap = 39, kCrash = 49;
constexpr int kTomHigh = 50, kTomMid = 47, kTomLow = 43;

// Maps a pattern symbol to a base velocity: 'X' is loudest at 116, 'o' softest at 52, and any
// other symbol that HitsInBar reports gets 92.
int Velocity(char symbol) {
  switch (symbol) {
    case 'X':
      return 116;
    case 'o':
      return 52;
    default:
      return 92;
  }
}

// Adds one note per hit of the pattern in the given bar, at step bar * 16 + hit.step, so a bar is
// sixteen steps long. The velocity is scaled and then truncated: an 'X' on the hat line gives 116
// * 0.78 = 90.48, which plays as 90.
void PlayLine(RhythmGrid& grid, NoteSequence& seq, const std::string& pattern, int key, int bar,
              double scale) {
  for (const auto& hit : RhythmGrid::HitsInBar(pattern, bar)) {
    grid.AddNote(seq, kDrumChannel, key, bar * 16 + hit.step, 0.25,
                 static_cast<int>(Velocity(hit.symbol) * scale), 0.008);
  }
}

// Plays every line of the groove for one bar, each with its own fixed velocity scale. The snare
// and perc lines take their keys from the groove rather than from a constant.
void PlayGrooveBar(RhythmGrid& grid, NoteSequence& seq, const DrumGroove& g, int bar) {
  PlayLine(grid, seq, g.kick, kKick, bar, 1.0);
  PlayLine(grid, seq, g.snare, g.snareKey, bar, 1.0);
  PlayLine(grid, seq, g.hat, kHat, bar, 0.78);
  PlayLine(grid, seq, g.openHat, kOpenHat, bar, 0.75);
  PlayLine(grid, seq, g.ride, kRide, bar, 0.8);
  PlayLine(grid, seq, g.clap, kClap, bar, 0.95);
  PlayLine(grid, seq, g.perc, g.percKey, bar, 0.7);
}

void PlayFillBar(RhythmGrid& grid, NoteSequence& seq, const DrumGroove& g, int bar) {
  // Groove for two beats, then a tom run down into the next downbeat.
  DrumGroove half = g;
  // Lines of at least 16 symbols have steps 8 to 15 blanked and anything past 16 cut, so only the
  // first half of the bar plays. Shorter lines are left as they are.
  for (std::string* line :
       {&half.kick, &half.snare, &half.hat, &half.openHat, &half.ride, &half.clap, &half.perc}) {
    if (line->size() >= 16) {
      for (size_t i = 8; i < 16; ++i) (*line)[i] = '.';
      if (line->size() > 16) line->resize(16);
    }
  }
  PlayGrooveBar(grid, seq, half, bar);
  // Eight toms, one per step from step 8. They fall from the snare key (37 replaced by 38) through
  // high, mid and low pairs, and the velocity climbs by 5 from 70 to 105.
  const int toms[8] = {
      g.snareKey == 37 ? 38 : g.snareKey, 38, kTomHigh, kTomHigh, kTomMid, kTomMid, kTomLow, kTomLow};
  for (int i = 0; i < 8; ++i) {
    grid.AddNote(seq, kDrumChannel, toms[i], bar * 16 + 8 + i, 0.25, 70 + i * 5, 0.006);
  }
  // A kick on step 12 sounds under the tom run.
  grid.AddNote(seq, kDrumChannel, kKick, bar * 16 + 12, 0.25, 90);
}

}  // namespace

void ComposeDrums(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  seq.channels.push_back({kDrumChannel, kDrumBank, plan.program, 110, 64, 30, 0});
  RhythmGrid grid(style.swing, style.swingSixteenths, plan.seed);
  // The pattern's parity picks the main groove a. b is always the other of the two grooves and is
  // used only by Variation blocks.
  const DrumGroove& a = style.groove[plan.pattern % 2];
  const DrumGroove& b = style.groove[(plan.pattern + 1) % 2];
  const int bars = plan.barsPerPart;
  switch (plan.kind) {
    case BlockKind::Basic:
    case BlockKind::Pickup:
      for (int bar = 0; bar < bars; ++bar) PlayGrooveBar(grid, seq, a, bar);
      break;
    case BlockKind::Variation:
      grid.AddNote(seq, kDrumChannel, kCrash, 0, 2.0, 100);
      for (int bar = 0; bar < bars; ++bar) PlayGrooveBar(grid, seq, b, bar);
      break;
    case BlockKind::Fill:
      // Fill needs at least one bar: every bar but the last plays the groove, and the last becomes
      // the fill.
      for (int bar = 0; bar < bars - 1; ++bar) PlayGrooveBar(grid, seq, a, bar);
      PlayFillBar(grid, seq, a, bars - 1);
      break;
    case BlockKind::Break:
      // In a Break, every bar but the last keeps only a downbeat kick, four quarter hats and, on
      // odd bars, a step-12 snare on the first groove's snare key. The last bar is a sixteen-step
      // roll on key 38, with velocity rising from 50 to 110.
      for (int bar = 0; bar < bars - 1; ++bar) {
        grid.AddNote(seq, kDrumChannel, kKick, bar * 16, 0.25, 96);
        for (int beat = 0; beat < 4; ++beat) {
          grid.AddNote(seq, kDrumChannel, kHat, bar * 16 + beat * 4, 0.25, 60);
        }
        if (bar % 2 == 1) grid.AddNote(seq, kDrumChannel, style.groove[0].snareKey, bar * 16 + 12, 0.25, 80);
      }
      for (int i = 0; i < 16; ++i) {
        grid.AddNote(seq, kDrumChannel, 38, (bars - 1) * 16 + i, 0.25, 50 + i * 4, 0.004);
      }
      break;
    case BlockKind::Ending:
      // Ending plays the groove for bars - 2 bars, then a crash and a kick at the start of the
      // next bar, and nothing after. With 4 bars per part, that hit lands on step 32.
      for (int bar = 0; bar < bars - 2; ++bar) PlayGrooveBar(grid, seq, a, bar);
      grid.AddNote(seq, kDrumChannel, kCrash, (bars - 2) * 16, 4.0, 112, 0.0);
      grid.AddNote(seq, kDrumChannel, kKick, (bars - 2) * 16, 0.5, 112, 0.0);
      break;
    case BlockKind::Intro:
      // Intro places four notes on steps -4 to -1, before the downbeat, with velocities 70, 80, 90
      // and 100, then a crash on step 0.
      for (int i = -4; i < 0; ++i) grid.AddNote(seq, kDrumChannel, 38, i, 0.25, 70 + (i + 4) * 10, 0.004);
      grid.AddNote(seq, kDrumChannel, kCrash, 0, 2.0, 104, 0.0);
      for (int bar = 0; bar < bars; ++bar) PlayGrooveBar(grid, seq, a, bar);
      break;
  }
}

void ComposePercussion(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  seq.channels.push_back({kDrumChannel, kDrumBank, plan.program, 100, 80, 35, 0});
  RhythmGrid grid(style.swing, style.swingSixteenths, plan.seed);
  // Congas, shaker and the style's own hand percussion.
  const std::string congaLow = plan.pattern == 0 ? "......x.......x." : "...x..x....x..x.";
  const std::string congaHigh = plan.pattern == 0 ? "..x.x.....x.x..." : "x.x...x.x.x...x.";
  const std::string shaker = "xoxoxoxoxoxoxoxo";
  // Ending blocks stop two bars early, as in ComposeDrums, and close with a single key-64 note on
  // the first step after the last played bar.
  const int bars = plan.kind == BlockKind::Ending ? plan.barsPerPart - 2 : plan.barsPerPart;
  for (int bar = 0; bar < bars; ++bar) {
    PlayLine(grid, seq, congaLow, 64, bar, 0.9);
    PlayLine(grid, seq, congaHigh, 63, bar, 0.85);
    PlayLine(grid, seq, shaker, 70, bar, 0.6);
    // The perc line follows the pattern's parity, but the key always comes from the first groove's
    // percKey.
    PlayLine(grid, seq, style.groove[plan.pattern % 2].perc, style.groove[0].percKey, bar, 0.7);
  }
  if (plan.kind == BlockKind::Ending) grid.AddNote(seq, kDrumChannel, 64, bars * 16, 1.0, 100, 0.0);
}

}  // namespace contentgen
