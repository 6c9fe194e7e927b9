/*
 * Turns the content database's preset tables into effect presets. LoadTrackPresets and
 * LoadMasterPresets each list their table, skip rows without both an id and a name, and fetch that
 * preset's DSP list through EffectTextOf, which re-encodes it as effect text. Track presets parse
 * that text at once with ParsePresetText, while master presets keep it as text. Split does all the
 * tokenizing, so every separator follows the same rules for empty pieces.
 */
#include "engine/CFxEffect.h"

#include <cstdlib>

#include "content/CatalogQueries.h"
#include "content/ListText.h"
#include "platform/Text.h"

namespace engine {
namespace {

// Keeps empty pieces and always returns at least one: "a;;b" gives "a", "", "b", and "" gives one
// empty piece. The views point into `text`, so it must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // When no separator is left, npos as the length takes the rest of the text.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The rows of a preset's DSP list joined back into effect text.
std::string EffectTextOf(const content::CatalogQueries& queries, const std::string& presetId) {
  std::string text;
  for (const content::ListRow& row : content::ParseListText(queries.PresetDsps(presetId))) {
    // A row needs both the DSP type and the value list; shorter rows add nothing to the text.
    if (row.size() < 2) continue;
    // Each row ends with a field separator and then the row separator, so it splits into three
    // fields with an empty third; ParsePresetText reads only the first two.
    text += row[0] + '\x07' + row[1] + '\x07' + '\x0e';
  }
  return text;
}

}  // namespace

std::vector<CFxEffectEntry> ParsePresetText(std::string_view effectText) {
  std::vector<CFxEffectEntry> entries;
  // The row separator after the last row leaves an empty final piece; it splits into a single
  // field and is skipped below.
  for (std::string_view row : Split(effectText, '\x0e')) {
    const std::vector<std::string_view> fields = Split(row, '\x07');
    if (fields.size() < 2) continue;
    CFxEffectEntry entry;
    entry.type = static_cast<int>(platform::ParseLeadingInt(fields[0]));
    // An empty value list gives an entry with no values, not one zero, because Split would return
    // one empty piece.
    if (!fields[1].empty()) {
      for (std::string_view value : Split(fields[1], ';')) {
        // strtof needs a terminated string, which a view slice does not provide; text that does
        // not parse becomes 0.
        const std::string copy(value);
        entry.values.push_back(std::strtof(copy.c_str(), nullptr));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<CFxEffect> LoadTrackPresets(const content::CatalogQueries& queries) {
  std::vector<CFxEffect> presets;
  for (const content::ListRow& row : content::ParseListText(queries.TrackPresets())) {
    if (row.size() < 2) continue;
    CFxEffect preset;
    preset.id = static_cast<int>(platform::ParseLeadingInt(row[0]));
    preset.name = row[1];
    // The raw id text, not the parsed number, is the key for the preset's DSP list.
    preset.entries = ParsePresetText(EffectTextOf(queries, row[0]));
    presets.push_back(std::move(preset));
  }
  return presets;
}

std::vector<tagMASTER_DSP> LoadMasterPresets(const content::CatalogQueries& queries) {
  std::vector<tagMASTER_DSP> presets;
  for (const content::ListRow& row : content::ParseListText(queries.MasterPresets())) {
    if (row.size() < 2) continue;
    // Master presets keep their id as text and their effect text unparsed.
    presets.push_back({row[0], row[1], EffectTextOf(queries, row[0])});
  }
  return presets;
}

}  // namespace engine
