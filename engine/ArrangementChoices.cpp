/*
 * Answers the part and block commands' lookups from the core's song, catalogs and content queries.
 * FindCell turns a (track, part) pair into its normal track and the part's chord code, and the
 * cell functions build on it. CodeChoices and CellBlockChoices parse the list texts the queries
 * return into choice structs. A CppSQLite3Exception is caught on each query path and reported as
 * no result, the same as a missing cell or missing queries.
 */
#include "engine/ArrangementChoices.h"

#include "content/BlockQueries.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "content/SoundNames.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "song/CData_NormalTrack.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// Group colours of the chord chooser (COLORREF): green, blue, amber; grey
// for the plain catalog.
uint32_t GroupColour(int group) {
  switch (group) {
    case 1: return 0x5CD65C;  // rgb(92, 214, 92)
    case 2: return 0xF0A040;  // rgb(64, 160, 240)
    case 3: return 0x30B0F0;  // rgb(240, 176, 48)
    default: return 0xB4B4B4;
  }
}

// Rating ids 1 to 3 give the letter passed to ChordSuggestions; any other id passes an empty
// letter.
const char* RatingLetter(int ratingId) {
  switch (ratingId) {
    case 1: return "A";
    case 2: return "B";
    case 3: return "C";
    default: return "";
  }
}

struct Cell {
  const CData_NormalTrack* track = nullptr;
  std::string chordId;
};

// Both indices are zero-based and range-checked; the track must be a CData_NormalTrack whose id
// IsNormalTrackId accepts. The result points into the song's track list.
std::optional<Cell> FindCell(CEngineMain& engine, int track, int part) {
  const auto& tracks = engine.Song().tracks;
  const auto& parts = engine.Song().parts;
  if (track < 0 || track >= static_cast<int>(tracks.size()) || part < 0 || part >= static_cast<int>(parts.size()))
    return std::nullopt;
  const auto* normal = dynamic_cast<const CData_NormalTrack*>(tracks[static_cast<size_t>(track)].get());
  if (normal == nullptr || !song::IsNormalTrackId(normal->TrackId())) return std::nullopt;
  return Cell{normal, parts[static_cast<size_t>(part)]->codeId};
}

// An empty id, "0" and "OFF" all count as a switched-off cell.
bool IsOffId(const std::string& blockId) { return blockId.empty() || blockId == "0" || blockId == "OFF"; }

}  // namespace

std::vector<CodeChoice> CodeChoices(CEngineMain& engine, int partNumber, int ratingId) {
  std::vector<CodeChoice> choices;
  content::CatalogQueries* queries = engine.Queries();
  if (queries == nullptr) return choices;
  const auto& parts = engine.Song().parts;
  // Example: partNumber 2 reads parts[1]; partNumber 0, or one past the last part, leaves current
  // at "0".
  std::string current = "0";
  if (partNumber >= 1 && partNumber - 1 < static_cast<int>(parts.size()))
    current = parts[static_cast<size_t>(partNumber - 1)]->codeId;
  std::string list;
  try {
    list = queries->ChordSuggestions(engine.Song().header.eventNo, current, RatingLetter(ratingId));
  } catch (const CppSQLite3Exception&) {
    return choices;
  }
  for (const content::ListRow& row : content::ParseListText(list)) {
    // Fields used: 0 code id, 2 chord text and optionally 3 group; field 1 is not read. A missing
    // group field gives 0 and the default colour.
    if (row.size() < 3) continue;
    CodeChoice choice;
    choice.codeId = row[0];
    choice.chordText = row[2];
    choice.group = row.size() > 3 ? static_cast<int>(platform::ParseLeadingInt(row[3])) : 0;
    choice.colour = GroupColour(choice.group);
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::optional<std::vector<CellBlockChoice>> CellBlockChoices(CEngineMain& engine, int track, int part) {
  const std::optional<Cell> cell = FindCell(engine, track, part);
  // nullopt covers a bad cell, missing queries and a database error alike; a valid cell with no
  // fitting blocks gives an empty vector.
  if (!cell || engine.Queries() == nullptr) return std::nullopt;
  std::string list;
  try {
    list = content::BlockQueries(*engine.Queries()).CellBlockList(cell->track->TrackId(), cell->track->toneId, cell->chordId);
  } catch (const CppSQLite3Exception&) {
    return std::nullopt;
  }
  std::vector<CellBlockChoice> choices;
  for (const content::ListRow& row : content::ParseListText(list)) {
    // Rows too short to hold the flag field are skipped.
    if (row.size() <= content::kCellFlag) continue;
    choices.push_back({row[content::kCellName], row[content::kCellId], row[content::kCellFlag]});
  }
  return choices;
}

bool IsCellChoice(CEngineMain& engine, int track, int part, const std::string& blockId) {
  // An off id is a choice for any valid normal-track cell and needs no query; other ids are
  // matched by a linear scan of the cell's list.
  if (IsOffId(blockId)) return FindCell(engine, track, part).has_value();
  const auto choices = CellBlockChoices(engine, track, part);
  if (!choices) return false;
  for (const CellBlockChoice& choice : *choices)
    if (choice.blockId == blockId) return true;
  return false;
}

std::optional<PreviewSound> CellBlockPreview(CEngineMain& engine, int track, int part, const std::string& blockId) {
  const std::optional<Cell> cell = FindCell(engine, track, part);
  if (!cell || engine.Queries() == nullptr || IsOffId(blockId)) return std::nullopt;
  const std::string& trackId = cell->track->TrackId();
  try {
    const content::BlockQueries blocks(*engine.Queries());
    const std::string key = blocks.BlockKey(trackId, cell->track->toneId, cell->chordId, blockId);
    if (key.empty()) return std::nullopt;
    PreviewSound sound;
    sound.soundPath = content::BlockSoundPath(key, content::BlockTableOf(trackId).letter);
    const content::BlockQueries::PreRoll range = blocks.PreRollTimes(trackId, blockId);
    // Example: start "1200" and end "" give "1200\x07"; both empty leave startAndEnd empty.
    if (!range.start.empty() || !range.end.empty()) sound.startAndEnd = range.start + '\x07' + range.end;
    return sound;
  } catch (const CppSQLite3Exception&) {
    return std::nullopt;
  }
}

std::optional<PreviewSound> ChordPreview(CEngineMain& engine, const std::string& codeId) {
  content::ContentCatalogs* catalogs = engine.Catalogs();
  // The catalog lookup comes first, so an unknown code returns without calling ChordPreviewPathOf.
  if (catalogs == nullptr || catalogs->FindChord(codeId) == nullptr) return std::nullopt;
  try {
    const std::string path = catalogs->ChordPreviewPathOf(codeId);
    if (path.empty()) return std::nullopt;
    return PreviewSound{path, {}};
  } catch (const CppSQLite3Exception&) {
    return std::nullopt;
  }
}

}  // namespace engine
