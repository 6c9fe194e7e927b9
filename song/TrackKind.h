// Track kinds. A track's kind follows from its catalog track id alone; the
// song text routes tracks to sections by it and sound resolution picks the
// block table by it.
#pragma once

#include <string_view>

namespace song {

enum class TrackKind { Effect, Gasa, Theme, Record, Drum, Vocal, Rap, FxInst, General };

inline constexpr std::string_view kEffectTrackId = "10";
inline constexpr std::string_view kGasaTrackId = "15";
inline constexpr std::string_view kThemeTrackId = "17";
inline constexpr std::string_view kRecordTrackId = "14";
inline constexpr std::string_view kDrumTrackId = "9";
inline constexpr std::string_view kVocalTrackId = "11";
inline constexpr std::string_view kRapTrackId = "13";
inline constexpr std::string_view kFxInstTrackId = "18";

// Ids are tested in the order effect, gasa, theme, record, drum, vocal, rap,
// fx_inst; anything else is general.
TrackKind TrackKindOf(std::string_view trackId);

// "effect", "gasa", "theme", "record", "drum", "vocal", "rap", "fx_inst", "general".
std::string_view TrackKindName(TrackKind kind);
std::string_view TrackKindName(std::string_view trackId);

// Letter of the block table a track's items come from: "D" drum, "E" effect,
// "V" vocal, "R" rap, "F" fx_inst, "S" theme and general; "" for record and
// lyrics tracks, which have no block table.
std::string_view BlockTableLetter(std::string_view trackId);

// Tracks written as [TRACK%d] sections: every id but effect, record and lyrics.
bool IsNormalTrackId(std::string_view trackId);

}  // namespace song
