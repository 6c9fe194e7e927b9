// Reads the track sections of a song text into the records the song builder
// takes: the defaults, list lengths and value ranges of each section, in one
// place for the song reader and for the undo's restore. No content checks
// are made here; the reader makes them before it builds a track.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "song/SongBuilder.h"
#include "song/SongTextIndex.h"

namespace song {

// "TRACK1", "EFFECTTRACK0", ...
std::string NumberedSection(const char* name, size_t number);

// One part of [CODE]; the chord id as written (the reader checks it).
struct PartLoad {
  std::string codeId;
  std::string codeText;
  std::string codeType;
};
// codeid1, codeid2, ... up to the first missing one.
std::vector<PartLoad> ReadPartSection(SongTextIndex& text);

// [TRACK%d]; nullopt when the section names no trackid (the list ends there).
// Block ids beyond `partCount` are dropped; each volume list holds at most
// one entry per part.
std::optional<NormalTrackLoad> ReadNormalTrackSection(SongTextIndex& text, const std::string& section,
                                                      size_t partCount);

// [EFFECTTRACK] or [EFFECTTRACK%d]; nullopt when the section has no volume.
// An item without a position ends the item list and its key is handed back
// in `missingKey`; an item whose id is not decimal digits is left out. The
// trimmed name may be empty: the reader then gives the track its default.
std::optional<EffectTrackLoad> ReadEffectTrackSection(SongTextIndex& text, const std::string& section,
                                                      std::string* missingKey);

// [GASATRACK%d]; nullopt when the section names no trackid.
std::optional<GasaTrackLoad> ReadGasaTrackSection(SongTextIndex& text, const std::string& section);

// [RECORDTRACK%d]; nullopt when the section has no volume.
std::optional<RecordTrackLoad> ReadRecordTrackSection(SongTextIndex& text, const std::string& section);

}  // namespace song
