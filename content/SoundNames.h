// Names of sound packages: where a block's audio lives, relative to the
// local sound cache. Stored caches and the stream server use these names, so
// the rule is fixed:
//   base   = key + letter + "_ef"  (song blocks; letter from the track)
//            key + "E_ef"          (effect sounds)
//            key + "_ef"           (chord previews)
//   name   = lower-case hex MD5 of the base as code page 949 bytes
//   folder = "%d/%d" of r / 1000 and r % 1000, r = h % 1000000, where
//            h = h * 65599 + c over the name's bytes (c signed 8-bit,
//            unsigned 32-bit wrap-around)
//   path   = folder + "/" + name + ".rbf"
// Style and tempo previews skip the folder: "presong/" + MD5(text + "N"|"T")
// + ".rbf". Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace content {

// The block table and file letter of a track family.
struct BlockTable {
  std::string_view table;   // SONGPARAMD, EFFECTBLOCK, SONGPARAMV, ...
  std::string_view letter;  // "D", "E", "V", "R", "F", "S"
};
// "9" drum, "10" effect, "11" vocal, "13" rap, "18" fx_inst, else general.
BlockTable BlockTableOf(std::string_view trackId);

// Chord used for block queries: "0" becomes "1"; tracks 9, 10, 13 and 18
// have chord-independent blocks and always use "0".
std::string NormalizeChord(std::string_view trackId, std::string_view chordId);

std::string SoundFileName(std::string_view base);
std::string SoundFolder(std::string_view name);
// folder/name.rbf for a base text.
std::string SoundPathOfBase(std::string_view base);

std::string BlockSoundPath(std::string_view key, std::string_view letter);
std::string EffectSoundPath(std::string_view key);
std::string ChordPreviewPath(std::string_view key);

enum class PresongKind { Style, Tempo };
// "presong/<MD5 of text + "N" or "T">.rbf"
std::string PresongPath(std::string_view previewText, PresongKind kind);

}  // namespace content
