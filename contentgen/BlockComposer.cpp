#include "contentgen/BlockComposer.h"

#include "contentgen/Harmony.h"

namespace contentgen {

const char* BlockKindName(BlockKind kind) {
  switch (kind) {
    case BlockKind::Basic:
      return "Basic";
    case BlockKind::Variation:
      return "Variation";
    case BlockKind::Fill:
      return "Fill";
    case BlockKind::Break:
      return "Break";
    case BlockKind::Ending:
      return "Ending";
    case BlockKind::Intro:
      return "Intro";
    case BlockKind::Pickup:
      return "Pickup";
  }
  return "";
}

int BlockKindPickup(BlockKind kind) { return kind == BlockKind::Intro || kind == BlockKind::Pickup ? 1 : 0; }

NoteSequence ComposeBlock(const BlockSpec& spec) {
  NoteSequence seq;
  seq.lengthBeats = spec.barsPerPart * spec.beatsPerBar;
  seq.pickupBeats = BlockKindPickup(spec.kind) * spec.beatsPerBar / 4.0;
  const StyleDef* style = FindStyle(spec.genreId);
  if (!style) return seq;
  const bool chordIndependent = spec.role == Role::Drums || spec.role == Role::Rap ||
                                spec.role == Role::FxInst || spec.role == Role::Percussion;
  if (!chordIndependent && !FindChord(spec.chordId)) return seq;
  switch (spec.role) {
    case Role::Drums:
      ComposeDrums(spec, *style, seq);
      break;
    case Role::Percussion:
      ComposePercussion(spec, *style, seq);
      break;
    case Role::Bass:
      ComposeBass(spec, *style, seq);
      break;
    case Role::Lead:
      ComposeMelody(spec, *style, seq);
      break;
    case Role::FxInst:
      ComposeFx(spec, *style, seq);
      break;
    case Role::Rap:
      ComposeRap(spec, *style, seq);
      break;
    case Role::Theme: {
      // A ready-made little band: groove, bass and the style's comping.
      BlockSpec part = spec;
      part.role = Role::Drums;
      part.program = style->drumKit;
      ComposeDrums(part, *style, seq);
      part.role = Role::Bass;
      part.program = TonePrograms(Role::Bass, *style).front();
      ComposeBass(part, *style, seq);
      part.role = Role::Keys;
      part.program = spec.program;
      ComposeChords(part, *style, seq);
      part.role = Role::Pad;
      part.program = TonePrograms(Role::Pad, *style).front();
      ComposeChords(part, *style, seq);
      break;
    }
    default:
      ComposeChords(spec, *style, seq);
      break;
  }
  return seq;
}

NoteSequence ComposePredecessor(const BlockSpec& spec) {
  if (spec.kind == BlockKind::Intro || spec.role == Role::FxInst) {
    NoteSequence silent;
    silent.lengthBeats = spec.barsPerPart * spec.beatsPerBar;
    return silent;
  }
  BlockSpec before = spec;
  if (spec.kind == BlockKind::Ending || spec.kind == BlockKind::Pickup) before.kind = BlockKind::Basic;
  return ComposeBlock(before);
}

}  // namespace contentgen
