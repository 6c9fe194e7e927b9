/*
 * Maps catalog track ids to TrackKind by exact string comparison, then derives display names and
 * block table letters from the kind. TrackKindName(trackId) and BlockTableLetter both go through
 * TrackKindOf, while IsNormalTrackId compares ids directly.
 */
#include "song/TrackKind.h"

namespace song {

TrackKind TrackKindOf(std::string_view trackId) {
  if (trackId == kEffectTrackId) return TrackKind::Effect;
  if (trackId == kGasaTrackId) return TrackKind::Gasa;
  if (trackId == kThemeTrackId) return TrackKind::Theme;
  if (trackId == kRecordTrackId) return TrackKind::Record;
  if (trackId == kDrumTrackId) return TrackKind::Drum;
  if (trackId == kVocalTrackId) return TrackKind::Vocal;
  if (trackId == kRapTrackId) return TrackKind::Rap;
  if (trackId == kFxInstTrackId) return TrackKind::FxInst;
  // Any unlisted id, including "" or a padded one such as " 9", is General.
  return TrackKind::General;
}

std::string_view TrackKindName(TrackKind kind) {
  switch (kind) {
    case TrackKind::Effect:
      return "effect";
    case TrackKind::Gasa:
      return "gasa";
    case TrackKind::Theme:
      return "theme";
    case TrackKind::Record:
      return "record";
    case TrackKind::Drum:
      return "drum";
    case TrackKind::Vocal:
      return "vocal";
    case TrackKind::Rap:
      return "rap";
    case TrackKind::FxInst:
      return "fx_inst";
    case TrackKind::General:
      return "general";
  }
  // Reached only for a value outside the enumerators, e.g. an integer cast to TrackKind.
  return "general";
}

std::string_view TrackKindName(std::string_view trackId) { return TrackKindName(TrackKindOf(trackId)); }

std::string_view BlockTableLetter(std::string_view trackId) {
  switch (TrackKindOf(trackId)) {
    case TrackKind::Drum:
      return "D";
    case TrackKind::Effect:
      return "E";
    case TrackKind::Vocal:
      return "V";
    case TrackKind::Rap:
      return "R";
    case TrackKind::FxInst:
      return "F";
    case TrackKind::Record:
    case TrackKind::Gasa:
      return "";
    case TrackKind::Theme:
    case TrackKind::General:
      return "S";
  }
  return "S";
}

// Theme, drum, vocal, rap and fx_inst ids count as normal, as do general ones.
bool IsNormalTrackId(std::string_view trackId) {
  return trackId != kEffectTrackId && trackId != kRecordTrackId && trackId != kGasaTrackId;
}

}  // namespace song
