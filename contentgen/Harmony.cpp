/*
 * Builds the 36-entry chord catalog once, on first use, and derives every pitch from a chord's
 * root and quality. It provides interval and scale tables per quality, and voicings that place the
 * root or each tone with KeyAtOrAbove. Catalog order and ChordIdFor share one rule, id = 1 + 12 ×
 * quality index + root. FindChord relies on that rule to index the catalog by id - 1.
 */
#include "contentgen/Harmony.h"

#include <algorithm>

namespace contentgen {

namespace {

const char* const kRootNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

std::vector<ChordDef> BuildCatalog() {
  std::vector<ChordDef> chords;
  const ChordQuality qualities[3] = {ChordQuality::Major, ChordQuality::Minor, ChordQuality::Dominant7};
  const char* const suffix[3] = {"", "m", "7"};
  const char* const longSuffix[3] = {" major", " minor", " seventh"};
  int id = 1;
  // Quality in the outer loop and root in the inner loop give ids 1–12 major, 13–24 minor and
  // 25–36 seventh.
  for (int q = 0; q < 3; ++q) {
    for (int root = 0; root < 12; ++root) {
      ChordDef chord;
      chord.id = id++;
      chord.root = root;
      chord.quality = qualities[q];
      chord.symbol = std::string(kRootNames[root]) + suffix[q];
      chord.longName = std::string(kRootNames[root]) + longSuffix[q];
      chords.push_back(chord);
    }
  }
  return chords;
}

}  // namespace

const std::vector<ChordDef>& ChordCatalog() {
  static const std::vector<ChordDef> catalog = BuildCatalog();
  return catalog;
}

const ChordDef* FindChord(int id) {
  const auto& catalog = ChordCatalog();
  if (id < 1 || id > static_cast<int>(catalog.size())) return nullptr;
  return &catalog[id - 1];
}

int ChordIdFor(int root, ChordQuality quality) {
  const int base = quality == ChordQuality::Major ? 1 : quality == ChordQuality::Minor ? 13 : 25;
  // The root is wrapped into 0..11 first, negatives included: root -1 as minor gives 13 + 11 = 24,
  // the Bm entry.
  return base + ((root % 12) + 12) % 12;
}

std::vector<int> ChordIntervals(ChordQuality quality) {
  switch (quality) {
    case ChordQuality::Major:
      return {0, 4, 7};
    case ChordQuality::Minor:
      return {0, 3, 7};
    case ChordQuality::Dominant7:
      return {0, 4, 7, 10};
  }
  // Reached only for a value outside the enum's three members.
  return {0, 4, 7};
}

std::array<int, 7> ScaleFor(ChordQuality quality) {
  switch (quality) {
    case ChordQuality::Major:
      return {0, 2, 4, 5, 7, 9, 11};
    case ChordQuality::Minor:
      return {0, 2, 3, 5, 7, 9, 10};
    case ChordQuality::Dominant7:
      return {0, 2, 4, 5, 7, 9, 10};
  }
  return {0, 2, 4, 5, 7, 9, 11};
}

std::array<int, 5> PentatonicFor(ChordQuality quality) {
  if (quality == ChordQuality::Minor) return {0, 3, 5, 7, 10};
  return {0, 2, 4, 7, 9};
}

int KeyAtOrAbove(int pc, int low) {
  // The double modulo keeps the offset in 0..11 for either sign: pc 2 with low 40 gives 40 + 10 =
  // 50.
  int key = low + ((pc - low) % 12 + 12) % 12;
  return key;
}

// Each tone is placed independently and the result sorted. F#m at low 60 gives 66, 69 and 61
// (pitch class 13 wraps), sorted to 61, 66, 69.
std::vector<int> CloseVoicing(const ChordDef& chord, int low) {
  std::vector<int> keys;
  for (int interval : ChordIntervals(chord.quality)) {
    keys.push_back(KeyAtOrAbove(chord.root + interval, low));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<int> SpreadVoicing(const ChordDef& chord, int bassLow) {
  const int root = KeyAtOrAbove(chord.root, bassLow);
  const int third = chord.quality == ChordQuality::Minor ? 3 : 4;
  // Root, fifth and the third an octave up. The fourth voice is the minor seventh two octaves up
  // for a seventh chord, and otherwise the fifth an octave up.
  std::vector<int> keys = {root, root + 7, root + 12 + third};
  if (chord.quality == ChordQuality::Dominant7) {
    keys.push_back(root + 22);
  } else {
    keys.push_back(root + 19);
  }
  return keys;
}

std::vector<int> GuitarVoicing(const ChordDef& chord) {
  const int root = KeyAtOrAbove(chord.root, 40);
  const int third = chord.quality == ChordQuality::Minor ? 3 : 4;
  if (chord.quality == ChordQuality::Dominant7) {
    return {root, root + 7, root + 10, root + 12 + third, root + 19};
  }
  // Non-seventh chords get six notes: root, fifth, octave, the third and fifth an octave up, and
  // the root two octaves up.
  return {root, root + 7, root + 12, root + 12 + third, root + 19, root + 24};
}

std::vector<int> PowerChord(const ChordDef& chord) {
  const int root = KeyAtOrAbove(chord.root, 40);
  return {root, root + 7, root + 12};
}

std::vector<int> ChordPitchClasses(const ChordDef& chord) {
  std::vector<int> pcs;
  for (int interval : ChordIntervals(chord.quality)) pcs.push_back((chord.root + interval) % 12);
  return pcs;
}

}  // namespace contentgen
