// Comping and sustained harmony: piano, keys, guitar, strings, pads, brass
// and choir. Every note comes from a voicing of the block's chord.
#include <algorithm>

#include "contentgen/BlockComposer.h"
#include "contentgen/Harmony.h"
#include "contentgen/RhythmGrid.h"

namespace contentgen {

namespace {

// Piano, Keys and any unlisted role share channel 1.
int ChannelFor(Role role) {
  switch (role) {
    case Role::Piano:
      return 1;
    case Role::Keys:
      return 1;
    case Role::Guitar:
      return 2;
    case Role::Strings:
      return 3;
    case Role::Pad:
      return 4;
    case Role::Brass:
      return 6;
    case Role::Vocal:
      return 7;
    default:
      return 1;
  }
}

// The voicing a family plays in bar `bar`; every fourth bar moves to the
// next inversion so that eight bars of one chord do not stand still.
std::vector<int> VoicingFor(Role role, const StyleDef& style, const ChordDef& chord, int bar) {
  const bool lift = bar % 4 == 3;
  switch (role) {
    case Role::Piano: {
      // Piano puts a bass note from key 40 upward under its close voicing.
      std::vector<int> keys = CloseVoicing(chord, lift ? 60 : 55);
      keys.insert(keys.begin(), KeyAtOrAbove(chord.root, 40));
      return keys;
    }
    case Role::Guitar:
      return style.powerChords ? PowerChord(chord) : GuitarVoicing(chord);
    case Role::Strings:
      return SpreadVoicing(chord, lift ? 50 : 45);
    case Role::Pad: {
      std::vector<int> keys = CloseVoicing(chord, lift ? 57 : 52);
      // The pad doubles its lowest note an octave up.
      keys.push_back(keys.front() + 12);
      return keys;
    }
    case Role::Brass:
      return CloseVoicing(chord, lift ? 62 : 58);
    case Role::Vocal:
      return CloseVoicing(chord, lift ? 62 : 57);
    default:
      return CloseVoicing(chord, lift ? 57 : 53);
  }
}

const std::string& RhythmFor(Role role, const StyleDef& style, int pattern) {
  // The fixed patterns are static, so the references returned for them stay valid after the call.
  static const std::string whole = "x---------------";
  static const std::string vocalPulse = "x---x---x---x---";
  switch (role) {
    case Role::Piano:
      return style.piano[pattern % 2];
    case Role::Guitar:
      return style.guitar[pattern % 2];
    case Role::Keys:
      return style.keys[pattern % 2];
    case Role::Brass:
      return style.brass;
    case Role::Vocal:
      // Vocal ignores the style: pattern 0 holds one whole-bar note, and any other value pulses on
      // every beat.
      return pattern == 0 ? whole : vocalPulse;
    default:
      return whole;
  }
}

class ChordPlayer {
 public:
  // Plays one family's voicings of the block's chord into a sequence. It keeps references to the
  // plan, style, chord and sequence, so it must not outlive them, and one RhythmGrid seeded from
  // the plan serves every bar.
  ChordPlayer(const BlockPlan& plan, const StyleDef& style, const ChordDef& chord, NoteSequence& seq)
      : plan_(plan),
        style_(style),
        chord_(chord),
        seq_(seq),
        channel_(ChannelFor(plan.role)),
        grid_(style.swing, style.swingSixteenths, plan.seed) {}

  void PlayRhythmBar(const std::string& rhythm, int bar, int baseVelocity) {
    const std::vector<int> voicing = VoicingFor(plan_.role, style_, chord_, bar);
    const bool guitar = plan_.role == Role::Guitar;
    for (const auto& hit : RhythmGrid::HitsInBar(rhythm, bar)) {
      // Brass notes are cut to 70% of their step length, and every other family's to 95%.
      const double length = hit.lengthSteps * 0.25 * (plan_.role == Role::Brass ? 0.7 : 0.95);
      const int velocity = baseVelocity + (hit.step % 4 == 0 ? 8 : 0);
      const int step = bar * 16 + hit.step;
      // Digits '1' to '6' pick one voice counted from the bottom, clamped to the top voice; for
      // example, '5' on a three-note voicing plays index 2.
      if (hit.symbol >= '1' && hit.symbol <= '6') {
        const size_t index = std::min<size_t>(hit.symbol - '1', voicing.size() - 1);
        // Single notes last at least half a beat and play 6 softer than the hit.
        grid_.AddNote(seq_, channel_, voicing[index], step, std::max(length, 0.5), velocity - 6);
        continue;
      }
      // A strum: down on the beat, up on the off-beat, a few ms per string.
      const bool up = guitar && hit.step % 4 != 0;
      for (size_t i = 0; i < voicing.size(); ++i) {
        const size_t v = up ? voicing.size() - 1 - i : i;
        NoteSequence single;
        // Each string is first added to a scratch sequence so its start can be shifted before it
        // is copied into seq_; an up-strum runs from the top voice down and plays 10 softer.
        grid_.AddNote(single, channel_, voicing[v], step, length, velocity - (up ? 10 : 0));
        // String i starts i * 0.012 beats late, so the fourth string starts 0.036 beats after the
        // first.
        if (guitar) single.notes.back().beat += i * 0.012;
        seq_.notes.push_back(single.notes.back());
      }
    }
  }

  void PlaySustainBar(int bar, SustainStyle style, int baseVelocity) {
    const std::vector<int> voicing = VoicingFor(plan_.role, style_, chord_, bar);
    switch (style) {
      case SustainStyle::Pulse:
        // Pulse plays eighth notes of 0.4 beats, and the off-beat eighths at steps 2, 6, 10 and 14
        // are 12 softer.
        for (int step = 0; step < 16; step += 2) {
          for (int key : voicing)
            grid_.AddNote(seq_, channel_, key, bar * 16 + step, 0.4, baseVelocity - (step % 4 ? 12 : 0), 0.0);
        }
        break;
      case SustainStyle::Tremolo:
      case SustainStyle::Whole:
      case SustainStyle::Swell:
        // In each four-bar group, the chord of bar 0 holds 7.9 beats through bar 1, and bars 2 and
        // 3 each start a 3.9-beat chord, with the voicing lifted in bar 3.
        if (bar % 2 == 0 || bar % 4 == 3) {
          const double length = bar % 4 == 2 ? 3.9 : (bar % 2 == 0 ? 7.9 : 3.9);
          const int velocity =
              style == SustainStyle::Swell ? baseVelocity - 14 + (bar % 4) * 6 : baseVelocity;
          for (int key : voicing) grid_.AddNote(seq_, channel_, key, bar * 16, length, velocity, 0.0);
        }
        break;
    }
  }

  void PlayFinalHit(int bar) {
    // The final hit always uses the bar-0 voicing, never the lifted one.
    for (int key : VoicingFor(plan_.role, style_, chord_, 0)) {
      grid_.AddNote(seq_, channel_, key, bar * 16, 4.0, 96, 0.0);
    }
  }

 private:
  const BlockPlan& plan_;
  const StyleDef& style_;
  const ChordDef& chord_;
  NoteSequence& seq_;
  int channel_;
  RhythmGrid grid_;
};

bool Sustains(Role role) { return role == Role::Strings || role == Role::Pad; }

}  // namespace

void ComposeChords(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq) {
  const ChordDef* chord = FindChord(plan.chordId);
  if (!chord) return;
  const int channel = ChannelFor(plan.role);
  const int volume = plan.role == Role::Pad ? 96 : 104;
  const int reverb = Sustains(plan.role) || plan.role == Role::Vocal ? 70 : 45;
  seq.channels.push_back({channel, 0, plan.program, volume, 64, reverb, plan.role == Role::Pad ? 40 : 10});
  ChordPlayer player(plan, style, *chord, seq);
  const int bars = plan.barsPerPart;
  // An Ending leaves its last two bars to the final hit and the ring-out.
  const int playBars = plan.kind == BlockKind::Ending ? bars - 2 : bars;
  // A Variation moves one pattern on; most rhythms read the pattern modulo 2, so pattern 1's
  // variation plays the first rhythm.
  const int pattern = plan.kind == BlockKind::Variation ? plan.pattern + 1 : plan.pattern;
  const int velocity = plan.role == Role::Brass ? 100 : 84;
  for (int bar = 0; bar < playBars; ++bar) {
    const bool lastBarOfFill = plan.kind == BlockKind::Fill && bar == bars - 1;
    // A Fill's last bar plays the next pattern, so a pattern-0 fill ends with the style's second
    // rhythm.
    const int barPattern = lastBarOfFill ? pattern + 1 : pattern;
    if (Sustains(plan.role)) {
      SustainStyle style2 = plan.role == Role::Pad ? style.pad : style.strings;
      // A Variation turns a Whole sustain into a Swell, so the variation sounds different from the
      // basic block.
      if (plan.kind == BlockKind::Variation && style2 == SustainStyle::Whole) style2 = SustainStyle::Swell;
      player.PlaySustainBar(bar, style2, velocity);
    } else {
      player.PlayRhythmBar(RhythmFor(plan.role, style, barPattern), bar, velocity);
    }
  }
  // The hit lands on the first step of bar bars - 2, which is bar 6 of 8.
  if (plan.kind == BlockKind::Ending) player.PlayFinalHit(bars - 2);
}

}  // namespace contentgen
