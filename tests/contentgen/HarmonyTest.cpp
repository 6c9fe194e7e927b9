// Every note a composer writes must belong to its chord (or, for melodies
// and bass walks, to the chord's scale), for every style and every chord.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "contentgen/BlockComposer.h"
#include "contentgen/Harmony.h"

namespace contentgen {
namespace {

// Keeps only the pitch class of each key, 0 = C, dropping the octave.
std::set<int> PitchClasses(const std::vector<int>& keys) {
  std::set<int> pcs;
  for (int k : keys) pcs.insert(k % 12);
  return pcs;
}

// Ids run 1..12 for quality 0, 13..24 for quality 1 and 25..36 for quality 2, plus the root. For
// example, A minor is 13 + 9 = 22. Ids 0 and 37 fall outside and give nullptr.
TEST(ChordCatalog, HoldsTwelveChordsOfEachQuality) {
  int counts[3] = {0, 0, 0};
  std::set<std::string> symbols;
  for (const auto& chord : ChordCatalog()) {
    ++counts[static_cast<int>(chord.quality)];
    symbols.insert(chord.symbol);
    // FindChord must return a pointer into the catalog itself, not a copy.
    EXPECT_EQ(FindChord(chord.id), &chord);
    EXPECT_EQ(ChordIdFor(chord.root, chord.quality), chord.id);
  }
  EXPECT_EQ(counts[0], 12);
  EXPECT_EQ(counts[1], 12);
  EXPECT_EQ(counts[2], 12);
  EXPECT_EQ(symbols.size(), 36u);
  EXPECT_EQ(FindChord(0), nullptr);
  EXPECT_EQ(FindChord(37), nullptr);
  EXPECT_EQ(FindChord(1)->symbol, "C");
  EXPECT_EQ(FindChord(13 + 9)->symbol, "Am");
  EXPECT_EQ(FindChord(25 + 7)->symbol, "G7");
}

TEST(ChordCatalog, VoicingsUseOnlyChordTones) {
  for (const auto& chord : ChordCatalog()) {
    const auto pcs = ChordPitchClasses(chord);
    const std::set<int> allowed(pcs.begin(), pcs.end());
    for (const auto& voicing :
         {CloseVoicing(chord, 55), SpreadVoicing(chord, 40), GuitarVoicing(chord), PowerChord(chord)}) {
      for (int pc : PitchClasses(voicing)) EXPECT_TRUE(allowed.count(pc)) << chord.symbol << " pc " << pc;
    }
    // The close voicing must hold every chord tone, not just a subset.
    EXPECT_EQ(PitchClasses(CloseVoicing(chord, 55)), allowed) << chord.symbol;
  }
}

struct RoleCase {
  Role role;
  bool scaleAllowed;  // melodic lines may pass through scale tones
};

TEST(BlockComposer, NotesFitTheChordInEveryStyle) {
  const RoleCase roles[] = {{Role::Piano, false}, {Role::Guitar, false}, {Role::Strings, false},
                            {Role::Pad, false},   {Role::Brass, false},  {Role::Vocal, false},
                            {Role::Keys, false},  {Role::Bass, true},    {Role::Lead, true},
                            {Role::Theme, true}};
  const BlockKind kinds[] = {BlockKind::Basic, BlockKind::Variation, BlockKind::Ending, BlockKind::Pickup};
  for (const auto& style : StyleCatalog()) {
    for (const auto& chord : ChordCatalog()) {
      // Every root once, each in one quality (rotating), keeps the run short.
      if (static_cast<int>(chord.quality) != (chord.root + style.genreId) % 3) continue;
      const auto chordPcs = ChordPitchClasses(chord);
      std::set<int> chordSet(chordPcs.begin(), chordPcs.end());
      std::set<int> scaleSet = chordSet;
      // Scale steps are offsets from the root, wrapped into one octave.
      for (int step : ScaleFor(chord.quality)) scaleSet.insert((chord.root + step) % 12);
      scaleSet.insert((chord.root + 11) % 12);  // the bass's chromatic approach
      for (const auto& rc : roles) {
        for (BlockKind kind : kinds) {
          BlockPlan plan;
          plan.role = rc.role;
          plan.genreId = style.genreId;
          plan.bpm = 110;
          plan.kind = kind;
          plan.chordId = chord.id;
          plan.program = 0;
          const NoteSequence seq = ComposeBlock(plan);
          ASSERT_FALSE(seq.notes.empty()) << style.eng << " " << RoleName(rc.role);
          for (const auto& note : seq.notes) {
            if (note.channel == kDrumChannel) continue;
            const int pc = note.key % 12;
            const auto& allowed = rc.scaleAllowed ? scaleSet : chordSet;
            EXPECT_TRUE(allowed.count(pc)) << style.eng << " " << RoleName(rc.role) << " " << chord.symbol
                                           << " " << BlockKindName(kind) << " key " << note.key;
            // Notes may start up to the pickup length before beat 0, with 0.05 of slack, and must
            // start before the block ends.
            EXPECT_GE(note.beat, -seq.pickupBeats - 0.05);
            EXPECT_LT(note.beat, seq.lengthBeats);
          }
        }
      }
    }
  }
}

TEST(BlockComposer, MelodiesLandOnChordTonesOnStrongBeats) {
  for (const auto& style : StyleCatalog()) {
    BlockPlan plan;
    plan.role = Role::Lead;
    plan.genreId = style.genreId;
    plan.chordId = 13 + 4;  // E minor
    const auto pcs = ChordPitchClasses(*FindChord(plan.chordId));
    const NoteSequence seq = ComposeBlock(plan);
    for (const auto& note : seq.notes) {
      // Folds any beat, including negative pickup beats, into 0..4 within its bar.
      const double beatInBar = note.beat - 4 * std::floor(note.beat / 4);
      // Beats 0 and 2 of each bar, within 0.03, are the strong beats checked.
      if (std::fabs(beatInBar) < 0.03 || std::fabs(beatInBar - 2) < 0.03) {
        EXPECT_NE(std::find(pcs.begin(), pcs.end(), note.key % 12), pcs.end())
            << style.eng << " " << note.beat;
      }
    }
  }
}

TEST(BlockComposer, ChordIndependentFamiliesIgnoreTheChordAndKindsDiffer) {
  BlockPlan plan;
  plan.role = Role::Drums;
  plan.genreId = 2;
  // Drums compose even with no chord, and kinds must differ: the fill differs from the basic block
  // in its note count.
  plan.chordId = 0;
  plan.program = 16;
  const NoteSequence basic = ComposeBlock(plan);
  plan.kind = BlockKind::Fill;
  const NoteSequence fill = ComposeBlock(plan);
  plan.kind = BlockKind::Intro;
  const NoteSequence intro = ComposeBlock(plan);
  EXPECT_FALSE(basic.notes.empty());
  EXPECT_NE(basic.notes.size(), fill.notes.size());
  // The intro has a one-beat pickup, and its earliest note falls before beat 0.
  EXPECT_DOUBLE_EQ(intro.pickupBeats, 1.0);
  EXPECT_LT(std::min_element(intro.notes.begin(), intro.notes.end(),
                             [](const NoteEvent& a, const NoteEvent& b) { return a.beat < b.beat; })
                ->beat,
            0.0);
  // A chordless block of a chord family has no music.
  plan.role = Role::Bass;
  // A bass block with chord 0 must produce no notes.
  EXPECT_TRUE(ComposeBlock(plan).notes.empty());
}

}  // namespace
}  // namespace contentgen
