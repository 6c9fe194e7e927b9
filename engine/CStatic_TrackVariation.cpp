// Changing a track's variation (instrument) and tone: the special-part rules
// that come with it and the pushes that show it (see CStatic_Track.h).
#include "engine/CStatic_Track.h"

#include "content/CatalogQueries.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "engine/BlockPlayback.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "song/CData_NormalTrack.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// First column of the first row, or empty (a failing query counts as empty).
template <typename Query>
content::ListRow FirstRow(Query query) {
  // Only CppSQLite3Exception is caught, so a failing query or parse yields an empty row, while
  // other exceptions still propagate.
  try {
    auto rows = content::ParseListText(query());
    if (!rows.empty()) return rows[0];
  } catch (const CppSQLite3Exception&) {
  }
  return {};
}

}  // namespace

// An empty result means the caller keeps the track's current toneId.
std::string CStatic_Track::ToneForVariation(const CData_NormalTrack& track, const std::string& variationId) {
  content::CatalogQueries* queries = engine_.Queries();
  if (queries == nullptr) return {};
  // The same timbre in the new variation when it has one, else its first tone.
  if (!track.toneId.empty()) {
    const content::ListRow same =
        FirstRow([&] { return queries->SameTimbreTone(track.TrackId(), variationId, track.toneId); });
    // A row whose first field is empty counts as no match and falls through to the variation's
    // first tone.
    if (!same.empty() && !same[0].empty()) return same[0];
  }
  const content::ListRow first = FirstRow([&] { return queries->FirstTone(variationId, track.TrackId()); });
  return first.empty() ? std::string() : first[0];
}

bool CStatic_Track::SetTrackVariation(int index, const std::string& variationId) {
  if (!ValidTrack(index) || variationId.empty()) return false;
  auto* track = dynamic_cast<CData_NormalTrack*>(Tracks()[static_cast<size_t>(index)].get());
  if (track == nullptr || track->IsRecord() || track->IsGasa()) return false;
  const std::string before = SpecialKind(*track);
  // This runs before toneId is overwritten, because SameTimbreTone matches against the old tone.
  const std::string toneId = ToneForVariation(*track, variationId);
  track->variationId = variationId;
  if (!toneId.empty()) track->toneId = toneId;
  const std::string after = SpecialKind(*track);
  modified_ = true;

  // Entering or leaving the SP kind resets the track's blocks before the cells are resolved again.
  if (before == "SP" || after == "SP") SetTrackBlocks(index, false, true);
  const bool subRule = track->IsDrum() || before == "SPSUB" || after == "SPSUB";
  const auto& parts = engine_.Song().parts;
  auto& items = track->Items();
  // Only normal track ids resolve their cells again; other tracks still get every push below.
  if (song::IsNormalTrackId(track->TrackId())) {
    // Every cell sounds with the new tone now: free and resolve each again.
    for (int part = 0; part < static_cast<int>(items.size()); ++part) {
      CData_Song& item = *items[static_cast<size_t>(part)];
      if (BlockPlayback* block = BlockPlayback::Of(item)) engine_.Players().FreeBlock(*block, KeepState::No);
      // The part bound is checked because a track can hold more items than the song has parts.
      if (subRule && part < static_cast<int>(parts.size()) && parts[static_cast<size_t>(part)]->IsSpecialPart())
        item.blockId = "0";
      ResolveCell(*track, part);
    }
  }

  std::string name;
  if (content::CatalogQueries* queries = engine_.Queries()) {
    const content::ListRow names =
        FirstRow([&] { return queries->VariationAndToneNames(track->TrackId(), track->toneId); });
    // When no row comes back, trackName keeps its old value.
    if (names.size() > 0) name = names[0];
  }
  if (!name.empty()) track->trackName = name;
  std::string mark = after;
  // The first track of the active event song carries the event's mark.
  const song::SongHeader& header = engine_.Song().header;
  // The EVENT mark needs track 0, an event song, and the catalog's EventNo equal to the header's
  // eventNo.
  if (index == 0 && header.IsEventSong() && engine_.Queries() != nullptr &&
      engine_.Queries()->EventNo() == header.eventNo)
    mark = "EVENT";
  engine_.Pusher().Push("Flash_SetTrackVariation", {index, track->trackName, mark});
  PushTone(index);
  // Colour 0 is sent when the track has no catalog entry.
  const int colour = track->catalogEntry != nullptr ? track->catalogEntry->color : 0;
  engine_.Pusher().Push("Flash_ChangeTrackColor", {index, colour});
  for (int part = 0; part < static_cast<int>(items.size()); ++part) PushCell(index, part);
  return true;
}

// Field 1 of the names row is parsed as the tone number and field 2 is the tone name; a shorter
// row gives 0 and an empty name.
void CStatic_Track::PushTone(int index) {
  const auto* track = dynamic_cast<const CData_NormalTrack*>(Tracks()[static_cast<size_t>(index)].get());
  content::ListRow names;
  if (content::CatalogQueries* queries = engine_.Queries(); queries != nullptr && track != nullptr)
    names = FirstRow([&] { return queries->VariationAndToneNames(track->TrackId(), track->toneId); });
  // A tone the catalog does not know shows as none, so no earlier tone stays.
  const std::string toneName = names.size() > 2 ? names[2] : std::string();
  const int toneNumber = names.size() > 1 ? static_cast<int>(platform::ParseLeadingInt(names[1])) : 0;
  engine_.Pusher().Push("Flash_SetTimbreVariation", {index, toneName, toneNumber});
}

// Returns false for a bad index, an empty id, no catalog, a non-normal track, an unknown tone or a
// database error. An unchanged tone returns true without marking the song modified or pushing
// anything.
bool CStatic_Track::SetTrackTone(int index, const std::string& toneId) {
  if (!ValidTrack(index) || toneId.empty() || engine_.Queries() == nullptr) return false;
  auto* track = dynamic_cast<CData_NormalTrack*>(Tracks()[static_cast<size_t>(index)].get());
  if (track == nullptr || !song::IsNormalTrackId(track->TrackId())) return false;
  try {
    if (!engine_.Queries()->ToneExists(track->TrackId(), track->variationId, toneId)) return false;
  } catch (const CppSQLite3Exception&) {
    return false;
  }
  if (track->toneId == toneId) return true;
  track->toneId = toneId;
  modified_ = true;
  auto& items = track->Items();
  // Every cell is freed and resolved with Rechord first; the pushes follow in a separate loop.
  for (int part = 0; part < static_cast<int>(items.size()); ++part) {
    if (BlockPlayback* block = BlockPlayback::Of(*items[static_cast<size_t>(part)]))
      engine_.Players().FreeBlock(*block, KeepState::No);
    ResolveCell(*track, part, CellChoice::Rechord);
  }
  for (int part = 0; part < static_cast<int>(items.size()); ++part) PushCell(index, part);
  return true;
}

}  // namespace engine
