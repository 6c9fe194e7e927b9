// The genres of the content pack and the musical recipe of each: tempos,
// feel, drum grooves and the rhythm strings of every instrument family.
//
// Rhythm strings have one character per sixteenth note (16 per 4/4 bar; a
// 32-character string is a two-bar pattern and repeats every two bars):
//   drums     'X' accent, 'x' normal, 'o' ghost, '.' nothing
//   bass      'R' root, '5' fifth, 'L' fifth below, 'O' octave, '3' third,
//             '7' seventh (sixth on major chords), 'A' approach (a semitone
//             below the root), '-' hold, '.' rest
//   chords    'x' whole voicing, '1'..'6' one voice of the voicing (low to
//             high), '-' hold, '.' rest
#pragma once

#include <string>
#include <vector>

namespace contentgen {

// Instrument families; each one is a track of the pack.
enum class Role {
  Piano,
  Bass,
  Guitar,
  Strings,
  Pad,
  Lead,
  Brass,
  Percussion,
  Drums,
  Vocal,
  Rap,
  Keys,
  Theme,
  FxInst
};

struct DrumGroove {
  std::string kick, snare, hat, openHat, ride, clap, perc;
  int snareKey = 38;  // 38 snare, 37 side stick, 40 electric snare
  int percKey = 54;   // tambourine unless the style says otherwise
};

enum class SustainStyle { Whole, Pulse, Swell, Tremolo };

struct StyleDef {
  int genreId = 0;
  std::string kor, eng, jpn;
  std::vector<int> tempoIds;  // tempo ids the genre is offered at, home first
  double swing = 0.5;         // share of a beat half taken by the on-beat eighth
  bool swingSixteenths = false;
  int drumKit = 0;  // GM drum kit (bank 128 program)
  int fxKit = 0;
  DrumGroove groove[2];  // basic, variation
  std::string bass[2];
  std::string piano[2];
  std::string guitar[2];
  std::string keys[2];
  std::string brass;
  std::string leadRhythm;  // where melody notes may start
  bool leadPentatonic = false;
  SustainStyle pad = SustainStyle::Whole;
  SustainStyle strings = SustainStyle::Whole;
  bool powerChords = false;  // guitar plays root-fifth voicings
  std::vector<Role> roles;   // the families the genre has variations for
  // Starting-song chord progressions as (scale degree 0..6 of the major key,
  // quality) pairs encoded as text: "I V vi IV" style, see SongPlanner.
  std::string verse, chorus, bridge;
};

const std::vector<StyleDef>& StyleCatalog();
const StyleDef* FindStyle(int genreId);

// GM programs offered as tones of a family in a style (2 to 4 of them).
std::vector<int> TonePrograms(Role role, const StyleDef& style);

const char* RoleName(Role role);

}  // namespace contentgen
