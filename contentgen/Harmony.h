// Chords and scales of the content pack. Blocks are rendered per chord of the
// chord catalog; every pitch a pattern plays is derived from the chord here,
// so a block is in tune with its chord by construction.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace contentgen {

enum class ChordQuality { Major, Minor, Dominant7 };

struct ChordDef {
  int id = 0;    // CHORD.ID; 1 is the chord that "no chord" normalises to
  int root = 0;  // pitch class, 0 = C
  ChordQuality quality = ChordQuality::Major;
  std::string symbol;    // CHORD1, e.g. "F#m"
  std::string longName;  // CHORD2, e.g. "F# minor"
};

// 12 major, 12 minor and 12 dominant-seventh chords; ids 1..36 in that order,
// roots C..B within each quality.
const std::vector<ChordDef>& ChordCatalog();
// nullptr for an id outside the catalog.
const ChordDef* FindChord(int id);
int ChordIdFor(int root, ChordQuality quality);

// Semitone offsets of the chord tones above the root: 0,4,7 / 0,3,7 / 0,4,7,10.
std::vector<int> ChordIntervals(ChordQuality quality);
// A seven-note scale that fits the chord (ionian, dorian, mixolydian), as
// semitone offsets above the root.
std::array<int, 7> ScaleFor(ChordQuality quality);
// Five-note scale for riffs and fills (major / minor pentatonic).
std::array<int, 5> PentatonicFor(ChordQuality quality);

// The lowest MIDI key with pitch class pc at or above low.
int KeyAtOrAbove(int pc, int low);
// Close voicing of the chord with every tone inside [low, low + 12), sorted.
std::vector<int> CloseVoicing(const ChordDef& chord, int low);
// Open (spread) voicing: root low, then fifth, third an octave up, seventh.
std::vector<int> SpreadVoicing(const ChordDef& chord, int bassLow);
// Guitar-style six-string voicing built on the root within [40, 52).
std::vector<int> GuitarVoicing(const ChordDef& chord);
// Root and fifth (and octave) power chord on the root within [40, 52).
std::vector<int> PowerChord(const ChordDef& chord);

// Pitch classes sounding in the chord; for tests and analysis.
std::vector<int> ChordPitchClasses(const ChordDef& chord);

}  // namespace contentgen
