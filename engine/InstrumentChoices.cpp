/*
 * Builds the instrument lists from the core's catalogs and content database, and maps instrument
 * ids back to choices. InstrumentChoices picks a row builder from the id's category: category
 * rows, theme rows, one fixed row for the effect, record and lyrics tracks, or a track's variation
 * rows ranked by genre. It then moves the first group to the front. ResolveInstrument parses an id
 * the same way but counts variation positions in unranked catalog order. InsertInstrument turns a
 * choice into a timeline track and fills its ordinary cells, and ToneChoices loads a normal
 * track's tones. Database errors caught here give empty or refused results instead of propagating.
 */
#include "engine/InstrumentChoices.h"

#include <algorithm>
#include <map>

#include "content/CData_Theme1.h"
#include "content/CData_Theme2.h"
#include "content/CData_ToneTable.h"
#include "content/CData_TrackTable.h"
#include "content/CData_TrackVariationTable.h"
#include "content/CatalogQueries.h"
#include "content/ContentCatalogs.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "engine/ArrangementChoices.h"
#include "engine/CEngineMain.h"
#include "platform/Text.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageKeys.h"
#include "song/CData_NormalTrack.h"
#include "song/TrackKind.h"

namespace engine {
namespace {

// The lyrics track uses the gasa track id.
constexpr std::string_view kLyricsTrackId = song::kGasaTrackId;

// The three theme categories list the same theme catalog; the category only becomes the prefix of
// the row ids.
bool IsThemeCategory(const std::string& category) {
  return category == song::kThemeTrackId || category == "31" || category == "32";
}

// Categories that have exactly one row and no variations.
bool IsSingleTrackCategory(const std::string& category) {
  return category == song::kEffectTrackId || category == song::kRecordTrackId || category == kLyricsTrackId;
}

// Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33, so "0x996633".
std::string ColourText(int colourRef) {
  // COLORREF 0x00BBGGRR shown red first.
  return platform::Format("0x%02x%02x%02x", colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF);
}

// Only texts of one to six digits parse. "", "-1", "1a" or "1234567" give 0, which every caller
// treats as out of range; the length cap also keeps stoi from overflowing.
int PositiveNumber(const std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return text.size() > 6 ? 0 : std::stoi(text);
}

// Splits at every separator and keeps empty fields: "10__3" gives {"10","","3"} and "" gives {""},
// so the result is never empty.
std::vector<std::string> SplitFields(const std::string& id, char separator = '_') {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = id.find(separator, start);
    fields.push_back(id.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Any id other than the effect or record track gets the lyrics name; the callers here pass only
// the three single-track ids.
std::string DefaultTrackName(CEngineMain& engine, const std::string& trackId) {
  const settings::MessageKey* key = &settings::msg::kLyricsTrackName;
  if (trackId == song::kEffectTrackId) key = &settings::msg::kEffectTrackName;
  if (trackId == song::kRecordTrackId) key = &settings::msg::kRecordTrackName;
  const settings::MessageCatalog* catalog = engine.MessageTexts();
  return catalog != nullptr ? catalog->LookupMessage(*key) : std::string(key->defaultText);
}

// The song's own tempo comes first, then the catalog's, then a fixed fallback id when no catalogs
// are loaded.
std::string TempoId(CEngineMain& engine) {
  const std::string& tempo = engine.Song().header.style.tempoId;
  if (!tempo.empty()) return tempo;
  return engine.Catalogs() != nullptr ? engine.Catalogs()->TempoId() : std::string("2");
}

// The category list: every kind of track the catalog offers and the lyrics
// track, ordinary kinds (ISSPECIAL 0) first.
std::vector<InstrumentChoice> CategoryRows(CEngineMain& engine) {
  // Category rows end in "_0", so ResolveInstrument, which needs positions from 1, rejects them
  // for variation and theme categories.
  std::vector<InstrumentChoice> rows;
  for (const auto& table : engine.Catalogs()->Tracks()) {
    InstrumentChoice row;
    row.name = table->name;
    row.id = table->trackId + "_0";
    row.colour = "0xFFFFFF";
    // An empty special mark counts as an ordinary kind.
    row.firstGroup = table->specialMark == "0" || table->specialMark.empty();
    row.note = std::string(song::TrackKindName(table->trackId));
    row.marks = table->marks;
    row.trackId = table->trackId;
    rows.push_back(std::move(row));
  }
  InstrumentChoice lyrics;
  lyrics.name = DefaultTrackName(engine, std::string(kLyricsTrackId));
  lyrics.id = std::string(kLyricsTrackId) + "_0";
  lyrics.colour = "0xFFFFFF";
  lyrics.firstGroup = false;
  lyrics.note = std::string(song::TrackKindName(kLyricsTrackId));
  lyrics.trackId = std::string(kLyricsTrackId);
  rows.push_back(std::move(lyrics));
  return rows;
}

// Sort values of the track's variations for a genre ('A'..'C' ranked, 'Z' not).
std::map<std::string, std::string> GenreRanking(CEngineMain& engine, const std::string& trackId,
                                                const std::string& genreId) {
  // There is no ranking for an empty or "0" genre, for the drum track, or for track ids whose
  // leading number is above 9. Their variations then all fall outside the first group.
  std::map<std::string, std::string> ranking;
  if (genreId.empty() || genreId == "0" || trackId == song::kDrumTrackId ||
      platform::ParseLeadingInt(trackId) > 9)
    return ranking;
  try {
    // Each list row gives the variation id in field 0 and its rank in field 7; shorter rows are
    // skipped, and a query failure leaves the ranking empty.
    for (const content::ListRow& row :
         content::ParseListText(engine.Queries()->VariationList(genreId, trackId, TempoId(engine))))
      if (row.size() > 7) ranking[row[0]] = row[7];
  } catch (const CppSQLite3Exception&) {
  }
  return ranking;
}

std::vector<InstrumentChoice> VariationRows(CEngineMain& engine, const std::string& trackId,
                                            const std::string& genreId) {
  std::vector<InstrumentChoice> rows;
  // An unknown track id gives no rows, as does a failure to load its variations.
  CData_TrackTable* table = engine.Catalogs()->FindTrackTable(trackId);
  if (table == nullptr) return rows;
  try {
    engine.Catalogs()->LoadTrackVariations(*table, "0", TempoId(engine));
  } catch (const CppSQLite3Exception&) {
    return rows;
  }
  const std::map<std::string, std::string> ranking = GenreRanking(engine, trackId, genreId);
  int position = 0;
  for (const auto& variation : table->variations) {
    InstrumentChoice row;
    row.name = variation->name;
    // Ids number the variations from 1 in catalog order before any reordering, so an id stays tied
    // to its catalog position.
    row.id = platform::Format("%s_%d", trackId.c_str(), ++position);
    row.colour = ColourText(table->color);
    const auto ranked = ranking.find(variation->variationId);
    // Only ranks "A" and "B" make the first group; "C", "Z" and unranked variations do not.
    row.firstGroup = ranked != ranking.end() && (ranked->second == "A" || ranked->second == "B");
    row.note = variation->arrange;
    row.marks = variation->flag;
    row.trackId = trackId;
    row.variationId = variation->variationId;
    row.volume = variation->volume;
    row.pan = variation->pan;
    row.previewPath = variation->previewPath;
    rows.push_back(std::move(row));
  }
  return rows;
}

InstrumentChoice ThemeRow(CEngineMain& engine, const std::string& category, size_t theme, size_t index,
                          const CData_Theme1& owner, const CData_Theme2& variation) {
  InstrumentChoice row;
  row.name = variation.name;
  // Both positions count from 1: the third variation of the first theme in category "31" is
  // "31_1_3".
  row.id = platform::Format("%s_%d_%d", category.c_str(), static_cast<int>(theme + 1), static_cast<int>(index + 1));
  const CData_TrackTable* table = engine.Catalogs()->FindTrackTable(variation.trackId);
  // Without a track table the colour is 0, shown as "0x000000".
  row.colour = ColourText(table != nullptr ? table->color : 0);
  // Only the first theme's variations are recommended.
  row.firstGroup = theme == 0;
  row.note = owner.name;
  row.marks = variation.flag;
  row.trackId = variation.trackId;
  row.variationId = variation.variationId;
  row.volume = variation.volume;
  row.pan = variation.pan;
  row.previewPath = variation.previewPath;
  return row;
}

std::vector<InstrumentChoice> ThemeRows(CEngineMain& engine, const std::string& category) {
  std::vector<InstrumentChoice> rows;
  const auto& themes = engine.Catalogs()->Themes();
  for (size_t t = 0; t < themes.size(); ++t)
    for (size_t v = 0; v < themes[t]->variations.size(); ++v)
      rows.push_back(ThemeRow(engine, category, t, v, *themes[t], *themes[t]->variations[v]));
  return rows;
}

// firstGroup keeps its default of true, so this row is always recommended. It has no variation id,
// so InsertInstrument refuses it.
InstrumentChoice SingleTrackRow(CEngineMain& engine, const std::string& category) {
  InstrumentChoice row;
  row.name = DefaultTrackName(engine, category);
  row.id = category + "_1";
  const CData_TrackTable* table = engine.Catalogs()->FindTrackTable(category);
  row.colour = table != nullptr ? ColourText(table->color) : "0xFFFFFF";
  row.note = std::string(song::TrackKindName(category));
  row.trackId = category;
  return row;
}

// A stable partition keeps the catalog order inside each group.
void FirstGroupFirst(std::vector<InstrumentChoice>& rows) {
  std::stable_partition(rows.begin(), rows.end(), [](const InstrumentChoice& row) { return row.firstGroup; });
}

}  // namespace

// "10_1" gives "10", "abc" gives "abc" and "_x" gives "".
std::string InstrumentCategory(const std::string& instrumentId) {
  return instrumentId.substr(0, instrumentId.find('_'));
}

// Without catalogs or a query object there is no list at all.
std::vector<InstrumentChoice> InstrumentChoices(CEngineMain& engine, const std::string& instrumentId,
                                                const std::string& genreId) {
  if (engine.Catalogs() == nullptr || engine.Queries() == nullptr) return {};
  const std::string category = InstrumentCategory(instrumentId);
  std::vector<InstrumentChoice> rows;
  if (category.empty() || category == "0")
    rows = CategoryRows(engine);
  else if (IsThemeCategory(category))
    rows = ThemeRows(engine, category);
  else if (IsSingleTrackCategory(category))
    rows = {SingleTrackRow(engine, category)};
  else
    rows = VariationRows(engine, category,
                         genreId.empty() || genreId == "0" ? engine.Song().header.style.styleId : genreId);
  FirstGroupFirst(rows);
  return rows;
}

std::vector<InstrumentChoice> RecommendedInstruments(CEngineMain& engine, const std::string& instrumentId) {
  std::vector<InstrumentChoice> rows = InstrumentChoices(engine, instrumentId);
  std::erase_if(rows, [](const InstrumentChoice& row) { return !row.firstGroup; });
  return rows;
}

// Needs at least one "_"; a malformed or missing position parses to 0 and is rejected by the range
// checks below.
std::optional<InstrumentChoice> ResolveInstrument(CEngineMain& engine, const std::string& instrumentId) {
  if (engine.Catalogs() == nullptr || engine.Queries() == nullptr) return std::nullopt;
  const std::vector<std::string> fields = SplitFields(instrumentId);
  if (fields.size() < 2) return std::nullopt;
  const std::string& category = fields[0];
  if (category.empty() || category == "0") return std::nullopt;
  if (IsSingleTrackCategory(category)) return SingleTrackRow(engine, category);
  if (IsThemeCategory(category)) {
    const int theme = PositiveNumber(fields[1]);
    const int index = fields.size() > 2 ? PositiveNumber(fields[2]) : 0;
    const auto& themes = engine.Catalogs()->Themes();
    if (theme < 1 || theme > static_cast<int>(themes.size())) return std::nullopt;
    const auto& owner = *themes[static_cast<size_t>(theme - 1)];
    if (index < 1 || index > static_cast<int>(owner.variations.size())) return std::nullopt;
    return ThemeRow(engine, category, static_cast<size_t>(theme - 1), static_cast<size_t>(index - 1), owner,
                    *owner.variations[static_cast<size_t>(index - 1)]);
  }
  const int position = PositiveNumber(fields[1]);
  if (position < 1) return std::nullopt;
  // Positions count in catalog order, whatever order the list shows.
  std::vector<InstrumentChoice> rows = VariationRows(engine, category, {});
  if (position > static_cast<int>(rows.size())) return std::nullopt;
  return rows[static_cast<size_t>(position - 1)];
}

// The first theme whose event id matches wins. Track "3" with variation "12", followed by track
// "5" with variation "7", gives "3_12|5_7".
std::optional<EventInstruments> EventInstrumentsOf(CEngineMain& engine) {
  const song::SongHeader& header = engine.Song().header;
  if (!header.IsEventSong() || engine.Catalogs() == nullptr) return std::nullopt;
  for (const auto& theme : engine.Catalogs()->Themes()) {
    if (theme->eventId != header.eventNo) continue;
    EventInstruments event;
    event.title = theme->name;
    for (const auto& variation : theme->variations) {
      if (!event.variations.empty()) event.variations += '|';
      event.variations += variation->trackId + "_" + variation->variationId;
    }
    return event;
  }
  return std::nullopt;
}

// Rows follow the event list's order. Each entry is split at its first "_" and kept only when its
// track id equals the category, and an entry listed twice gives its row twice.
std::vector<InstrumentChoice> EventRecommendedInstruments(CEngineMain& engine, const std::string& instrumentId) {
  std::vector<InstrumentChoice> rows;
  const std::optional<EventInstruments> event = EventInstrumentsOf(engine);
  if (!event) return rows;
  const std::string category = InstrumentCategory(instrumentId);
  const std::vector<InstrumentChoice> all = VariationRows(engine, category, {});
  for (const std::string& entry : SplitFields(event->variations, '|')) {
    const size_t bar = entry.find('_');
    if (bar == std::string::npos || entry.substr(0, bar) != category) continue;
    for (const InstrumentChoice& row : all)
      if (row.variationId == entry.substr(bar + 1)) rows.push_back(row);
  }
  return rows;
}

int InsertInstrument(CEngineMain& engine, const InstrumentChoice& choice) {
  // This refuses category rows, single-track rows and any non-normal track, since they have no
  // variation or are not instrument tracks.
  if (choice.variationId.empty() || !song::IsNormalTrackId(choice.trackId)) return kTrackRefused;
  TrackRequest plan;
  plan.trackId = choice.trackId;
  plan.variationId = choice.variationId;
  // Out-of-range mix values are clamped: volume 1200 becomes "1000" and pan -5 becomes 0.
  plan.volume = std::to_string(std::clamp(choice.volume, 0, 1000));
  plan.pan = std::clamp(choice.pan, 0, 127);
  try {
    // The tone id is the first field of the first row; a query failure leaves it empty, so the
    // choice is refused.
    const auto first = content::ParseListText(engine.Queries()->FirstTone(choice.variationId, choice.trackId));
    if (!first.empty() && !first[0].empty()) plan.toneId = first[0][0];
  } catch (const CppSQLite3Exception&) {
  }
  if (plan.toneId.empty()) return kTrackRefused;  // a variation without tones has no blocks to play
  const int index = engine.Timeline().AddTrack(plan);
  // A negative index from AddTrack is passed on unchanged to the caller.
  if (index < 0) return index;
  const int parts = static_cast<int>(engine.Song().parts.size());
  for (int part = 0; part < parts; ++part) {
    // Special parts keep no block; every other part gets the first fitting block. The result of
    // SetBlockVariation is ignored, so a cell with no fitting block stays as AddTrack left it.
    if (engine.Song().parts[static_cast<size_t>(part)]->IsSpecialPart()) continue;
    const auto choices = CellBlockChoices(engine, index, part);
    if (choices && !choices->empty()) (void)engine.Timeline().SetBlockVariation(index, part, choices->front().blockId);
  }
  return index;
}

std::vector<ToneChoice> ToneChoices(CEngineMain& engine, int track) {
  std::vector<ToneChoice> tones;
  const auto& tracks = engine.Song().tracks;
  // The result is empty without catalogs, for an index outside the track list, for a non-normal
  // track or for a track without a variation.
  if (engine.Catalogs() == nullptr || track < 0 || track >= static_cast<int>(tracks.size())) return tones;
  const auto* normal = dynamic_cast<const CData_NormalTrack*>(tracks[static_cast<size_t>(track)].get());
  if (normal == nullptr || !song::IsNormalTrackId(normal->TrackId()) || normal->variationId.empty()) return tones;
  // A local variation table carrying only the id is filled by LoadTones; a load failure gives no
  // tones.
  CData_TrackVariationTable variation;
  variation.variationId = normal->variationId;
  try {
    engine.Catalogs()->LoadTones(normal->TrackId(), variation);
  } catch (const CppSQLite3Exception&) {
    return tones;
  }
  for (const auto& tone : variation.tones)
    tones.push_back({tone->toneId, tone->toneNumber, tone->name, tone->hit, tone->previewPath});
  return tones;
}

}  // namespace engine
