/*
 * Turns a block plan into notes by picking the family writer for its role. The sequence's length
 * and lead-in are set first, so even an empty result has the block's duration. Roles that use the
 * chord need a known chord, and Theme stacks drums, bass and two chord layers on one sequence.
 * ComposePredecessor builds whatever plays before the block, so its tails can be rendered into the
 * block's start.
 */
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

NoteSequence ComposeBlock(const BlockPlan& plan) {
  NoteSequence seq;
  seq.lengthBeats = plan.barsPerPart * plan.beatsPerBar;
  // The lead-in is in beats, so an Intro in 4/4 gets 1 * 4 / 4.0 = 1.0 beat and the other kinds
  // get 0.
  seq.pickupBeats = BlockKindPickup(plan.kind) * plan.beatsPerBar / 4.0;
  const StyleDef* style = FindStyle(plan.genreId);
  if (!style) return seq;
  // These roles skip the chord check because their plans carry chordId 0.
  const bool chordIndependent = plan.role == Role::Drums || plan.role == Role::Rap ||
                                plan.role == Role::FxInst || plan.role == Role::Percussion;
  if (!chordIndependent && !FindChord(plan.chordId)) return seq;
  switch (plan.role) {
    case Role::Drums:
      ComposeDrums(plan, *style, seq);
      break;
    case Role::Percussion:
      ComposePercussion(plan, *style, seq);
      break;
    case Role::Bass:
      ComposeBass(plan, *style, seq);
      break;
    case Role::Lead:
      ComposeMelody(plan, *style, seq);
      break;
    case Role::FxInst:
      ComposeFx(plan, *style, seq);
      break;
    case Role::Rap:
      ComposeRap(plan, *style, seq);
      break;
    case Role::Theme: {
      // A ready-made little band: groove, bass and the style's comping.
      BlockPlan part = plan;
      part.role = Role::Drums;
      // Each layer of the copied plan gets its own program: the drum kit, the first bass and pad
      // tone programs, and the plan's own program for the Keys layer.
      part.program = style->drumKit;
      ComposeDrums(part, *style, seq);
      part.role = Role::Bass;
      part.program = TonePrograms(Role::Bass, *style).front();
      ComposeBass(part, *style, seq);
      part.role = Role::Keys;
      part.program = plan.program;
      ComposeChords(part, *style, seq);
      part.role = Role::Pad;
      part.program = TonePrograms(Role::Pad, *style).front();
      ComposeChords(part, *style, seq);
      break;
    }
    default:
      ComposeChords(plan, *style, seq);
      break;
  }
  return seq;
}

NoteSequence ComposePredecessor(const BlockPlan& plan) {
  // An Intro has nothing before it, and FxInst yields only silence of the block's length.
  if (plan.kind == BlockKind::Intro || plan.role == Role::FxInst) {
    NoteSequence silent;
    silent.lengthBeats = plan.barsPerPart * plan.beatsPerBar;
    return silent;
  }
  BlockPlan before = plan;
  // Ending and Pickup follow the basic groove, so their predecessor is the Basic block of the same
  // plan; every other kind precedes itself, as a repeat.
  if (plan.kind == BlockKind::Ending || plan.kind == BlockKind::Pickup) before.kind = BlockKind::Basic;
  return ComposeBlock(before);
}

}  // namespace contentgen
