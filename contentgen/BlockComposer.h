// Writes the notes of one block from its plan. Every family has its own
// writer; they share the bar plan of the block kinds:
//   Basic / Variation  the style's first / second pattern in every bar
//   Fill               first pattern, the last bar turned into a fill
//   Break              a thinned-out groove that builds up in the last bar
//   Ending             six bars of the groove, a final hit, then it rings out
//   Intro / Pickup     a lead-in of one beat before the first downbeat
#pragma once

#include "contentgen/BlockPlan.h"
#include "contentgen/NoteSequence.h"

namespace contentgen {

// The block's notes; empty notes for an unknown style or chord.
NoteSequence ComposeBlock(const BlockPlan& plan);
// What plays before the block when it repeats or follows its basic block:
// rendered first so that tails ring into the block's head.
NoteSequence ComposePredecessor(const BlockPlan& plan);

// Family writers (one source file each).
void ComposeDrums(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposePercussion(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposeBass(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposeChords(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposeMelody(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposeFx(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);
void ComposeRap(const BlockPlan& plan, const StyleDef& style, NoteSequence& seq);

}  // namespace contentgen
