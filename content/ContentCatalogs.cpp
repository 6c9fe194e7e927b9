/*
 * Fills the in-memory catalogs from the list-text rows CatalogQueries returns, copying each column
 * by position into an owned catalog entry. Load runs in three steps: the built-ins parsed from
 * constant list text, the chord list, then the tempo-dependent tracks, drum sets and themes.
 * Variations, tones and effect levels 2 and 3 are filled later, on demand, and their entries are
 * marked loaded. Preview paths come from the first block BlockQueries finds for an entry, turned
 * into a sound path with the track's block table letter. Each rebuild clears its container first,
 * so pointers to old entries go stale.
 */
#include "content/ContentCatalogs.h"

#include <cstdlib>
#include <utility>

#include "content/CData_EffectCateTable1.h"
#include "content/CData_EffectCateTable2.h"
#include "content/CData_EffectCateTable3.h"
#include "content/SoundNames.h"
#include "platform/Text.h"

namespace content {

const char* const kBuiltInKeys = "1\aD\a\x0E" "2\aG\a\x0E";
const char* const kBuiltInTempos = "1\a75\a\x0E" "2\a90\a\x0E" "3\a110\a\x0E" "4\a140\a\x0E";
const char* const kBuiltInDefaults =
    "PreViewFade\a0\a\x0E"
    "EffectPreViewFade\a0\a\x0E"
    "DefaultTitle\a제목을 입력해 주세요.(20자이내)\a\x0E";

namespace {

// A column past the end of a short row reads as the shared empty string, so short rows give empty
// fields instead of reading out of range.
const std::string& At(const ListRow& row, size_t index) {
  static const std::string empty;
  return index < row.size() ? row[index] : empty;
}

// Only empty text takes the fallback. Any other text goes to ParseLeadingInt, so a non-numeric
// value does not fall back.
int ToInt(const std::string& text, int fallback) {
  if (text.empty()) return fallback;
  return static_cast<int>(platform::ParseLeadingInt(text));
}

// Path of a block key on a track, "" for no key.
std::string PreviewPath(const std::string& key, std::string_view trackId) {
  // BlockTableOf is looked up only when there is a key; an empty key gives an empty path.
  return key.empty() ? std::string() : BlockSoundPath(key, BlockTableOf(trackId).letter);
}

}  // namespace

ContentCatalogs::ContentCatalogs(const CatalogQueries& queries) : mQueries(queries), mBlocks(queries) {}

// The built-ins come first because RebuildStyleList reads mTempos through BpmOfTempo. If the chord
// or tempo queries throw, the parts already loaded stay loaded.
void ContentCatalogs::Load(std::string_view tempoId) {
  LoadBuiltIns();
  LoadChords();
  RebuildTempoCatalogs(tempoId);
}

void ContentCatalogs::LoadBuiltIns() {
  mDefaults.clear();
  // A name that appears twice keeps the value of its last row.
  for (const ListRow& row : ParseListText(kBuiltInDefaults)) mDefaults[At(row, 0)] = At(row, 1);
  mKeys.clear();
  for (const ListRow& row : ParseListText(kBuiltInKeys)) {
    CData_KeyTable key;
    key.keyId = At(row, 0);
    key.keyName = At(row, 1);
    // The catalog is keyed by id, so a repeated id keeps its last row.
    mKeys[key.keyId] = key;
  }
  mTempos.clear();
  for (const ListRow& row : ParseListText(kBuiltInTempos)) {
    CData_TempoTable tempo;
    tempo.tempoId = At(row, 0);
    tempo.bpm = At(row, 1);
    mTempos[tempo.tempoId] = tempo;
  }
}

void ContentCatalogs::LoadChords() {
  mChords.clear();
  // Rows keep query order; for a repeated id, FindChord returns the first match.
  for (const ListRow& row : ParseListText(mQueries.ChordCatalog())) {
    CData_Code chord;
    chord.codeId = At(row, 0);
    chord.chord1 = At(row, 1);
    chord.chord2 = At(row, 2);
    mChords.push_back(chord);
  }
}

std::unique_ptr<CData_TrackVariationTable> ContentCatalogs::MakeVariation(std::string_view trackId,
                                                                           const ListRow& row) const {
  // Row of the variation list: id, name, volume, 1000, pan, arrangement,
  // colour, sort value, parent, flag, order.
  auto variation = std::make_unique<CData_TrackVariationTable>();
  // Columns 3 (the constant), 8 (parent) and 10 (order) of the row are not read.
  variation->variationId = At(row, 0);
  variation->name = At(row, 1);
  // An empty volume becomes 1000 and an empty pan becomes 63.
  variation->volume = ToInt(At(row, 2), 1000);
  variation->pan = ToInt(At(row, 4), 63);
  variation->arrange = At(row, 5);
  variation->color = At(row, 6);
  variation->sortValue = At(row, 7);
  variation->flag = At(row, 9);
  // The preview is the first block of the variation, with "0" as the third argument; when no block
  // is found, previewPath stays empty.
  variation->previewPath = PreviewPath(mBlocks.FirstBlockOfVariation(trackId, variation->variationId, "0"), trackId);
  return variation;
}

void ContentCatalogs::RebuildTempoCatalogs(std::string_view tempoId) {
  // The tempo id is stored before any query runs, so a query that throws leaves the new id in
  // place with a partial track list.
  mTempoId = std::string(tempoId);
  mTracks.clear();
  mThemes.clear();
  for (const ListRow& row : ParseListText(mQueries.TrackList())) {
    auto track = std::make_unique<CData_TrackTable>();
    track->trackId = At(row, 0);
    track->name = At(row, 1);
    // An empty colour becomes 0.
    track->color = ToInt(At(row, 2), 0);
    track->specialMark = At(row, 3);
    track->marks = At(row, 4);
    // Only track "9" gets drum sets. Each drum set's variations are queried with the drum set id
    // as the parent, as the variation list expects for the drum track. Other tracks get their
    // variations later, through LoadTrackVariations.
    if (track->trackId == "9") {
      for (const ListRow& setRow : ParseListText(mQueries.DrumSets(tempoId))) {
        auto drumSet = std::make_unique<CData_DrumMidTable>();
        drumSet->drumSetId = At(setRow, 0);
        drumSet->name = At(setRow, 1);
        drumSet->flag = At(setRow, 2);
        for (const ListRow& variationRow : ParseListText(mQueries.VariationList(drumSet->drumSetId, "9", tempoId))) {
          drumSet->variations.push_back(MakeVariation("9", variationRow));
        }
        track->drumSets.push_back(std::move(drumSet));
      }
    }
    mTracks.push_back(std::move(track));
  }
  // Themes are rebuilt after the tracks; column 2 of a theme row is skipped.
  for (const ListRow& row : ParseListText(mQueries.Themes(tempoId))) {
    auto theme = std::make_unique<CData_Theme1>();
    theme->themeId = At(row, 0);
    theme->name = At(row, 1);
    theme->hit = At(row, 3);
    theme->eventId = At(row, 4);
    // name, track id, variation id, pan, 0, variation volume, track volume,
    // track id, flag
    for (const ListRow& linked : ParseListText(mQueries.ThemeVariations(theme->themeId, tempoId))) {
      // Columns 4 and 7 of the linked row (the constant and the repeated track id) are not read.
      auto variation = std::make_unique<CData_Theme2>();
      variation->name = At(linked, 0);
      variation->trackId = At(linked, 1);
      variation->variationId = At(linked, 2);
      variation->pan = ToInt(At(linked, 3), 63);
      variation->volume = ToInt(At(linked, 5), 1000);
      variation->trackVolume = ToInt(At(linked, 6), 1000);
      variation->flag = At(linked, 8);
      // A theme spans several tracks, so each variation's preview uses its own track id and block
      // letter.
      variation->previewPath = PreviewPath(
          mBlocks.FirstBlockOfVariation(variation->trackId, variation->variationId, "0"), variation->trackId);
      theme->variations.push_back(std::move(variation));
    }
    mThemes.push_back(std::move(theme));
  }
}

void ContentCatalogs::LoadTrackVariations(CData_TrackTable& track, std::string_view parent, std::string_view tempoId) {
  // Clearing first makes a second call replace the list rather than append to it. The query uses
  // the given tempo, not mTempoId.
  track.variations.clear();
  for (const ListRow& row : ParseListText(mQueries.VariationList(parent, track.trackId, tempoId))) {
    track.variations.push_back(MakeVariation(track.trackId, row));
  }
}

void ContentCatalogs::LoadTones(std::string_view trackId, CData_TrackVariationTable& variation) {
  variation.tones.clear();
  // id, "<tone id>||<name>", "NULL", "255", "255", hit, order
  for (const ListRow& row : ParseListText(mQueries.ToneList(trackId, variation.variationId))) {
    auto tone = std::make_unique<CData_ToneTable>();
    tone->toneId = At(row, 0);
    const std::string& joined = At(row, 1);
    const size_t bars = joined.find("||");
    // The display name is the text after the first "||"; without a separator the whole text is
    // kept. Example: "12||Bright" gives "Bright".
    tone->name = bars == std::string::npos ? joined : joined.substr(bars + 2);
    tone->hit = At(row, 5);
    // The tone number is the order column modulo 1000. Example: 3025 gives "25".
    tone->toneNumber = std::to_string(platform::ParseLeadingInt(At(row, 6)) % 1000);
    // A tone's preview comes from FirstBlock on the tone id, not from the variation's first block.
    tone->previewPath = PreviewPath(mBlocks.FirstBlock(trackId, tone->toneId, "0"), trackId);
    variation.tones.push_back(std::move(tone));
  }
  // The flag is set only once every row has been added.
  variation.tonesLoaded = true;
}

void ContentCatalogs::RebuildEffectTracks() {
  // Clearing level 1 also drops any levels 2 and 3 loaded under it.
  mEffectTracks.clear();
  for (const ListRow& row : ParseListText(mQueries.EffectTracks())) {
    auto entry = std::make_unique<CData_EffectCateTable1>();
    entry->id = At(row, 0);
    entry->name = At(row, 1);
    entry->flag = At(row, 2);
    entry->sortNum = At(row, 3);
    mEffectTracks.push_back(std::move(entry));
  }
}

void ContentCatalogs::LoadEffectTones(CData_EffectCateBase& effectTrack) {
  effectTrack.children.clear();
  for (const ListRow& row : ParseListText(mQueries.EffectTones(effectTrack.id))) {
    auto entry = std::make_unique<CData_EffectCateTable2>();
    entry->id = At(row, 0);
    entry->name = At(row, 1);
    entry->flag = At(row, 2);
    entry->sortNum = At(row, 3);
    effectTrack.children.push_back(std::move(entry));
  }
  // The flag is set only after the whole loop, as for tones.
  effectTrack.childrenLoaded = true;
}

void ContentCatalogs::LoadEffectSounds(CData_EffectCateBase& effectTone) {
  effectTone.children.clear();
  for (const ListRow& row : ParseListText(mQueries.EffectBlocks(effectTone.id))) {
    auto entry = std::make_unique<CData_EffectCateTable3>();
    entry->id = At(row, 0);
    entry->name = At(row, 1);
    entry->flag = At(row, 2);
    entry->sortNum = At(row, 3);
    // Each sound's length costs one more block query per row.
    entry->length = platform::ParseLeadingDouble(mBlocks.EffectBlockInfo(entry->id).length);
    // An effect preview path depends only on the block id, with no track letter.
    entry->previewPath = EffectSoundPath(entry->id);
    effectTone.children.push_back(std::move(entry));
  }
  effectTone.childrenLoaded = true;
}

void ContentCatalogs::RebuildStyleList(int kind, std::string_view tempoId, std::string_view eventList) {
  std::string list;
  // Kinds 3 and 4 share the remake list. Kind 1 asks GenreList with an empty tempo, kind 5 takes
  // eventList as given, and any other kind asks for the genres of tempoId.
  const bool remakes = kind == 3 || kind == 4;
  if (kind == 1) {
    list = mQueries.GenreList("");
  } else if (remakes) {
    list = mQueries.RemakeFiles();
  } else if (kind == 5) {
    list = std::string(eventList);
  } else {
    list = mQueries.GenreList(tempoId);
  }
  mStyles.clear();
  for (const ListRow& row : ParseListText(list)) {
    // Rows with fewer than two columns have no id and name, so they are skipped.
    if (row.size() < 2) continue;
    StyleListEntry entry;
    entry.style.styleId = row[0];
    entry.style.name = row[1];
    // Remake rows carry their genre's tempo; genre rows are of the asked tempo.
    entry.style.tempoId = remakes && row.size() > 6 ? row[6] : std::string(tempoId);
    // A tempo id missing from mTempos gives "" and so a BPM of 90.
    entry.style.bpm = ToInt(BpmOfTempo(entry.style.tempoId), 90);
    // At most columns 2 to 5 are kept, so a remake's tempo at column 6 never becomes display text.
    for (size_t i = 2; i < row.size() && i < 6; ++i) entry.displayTexts.push_back(row[i]);
    mStyles.push_back(std::move(entry));
  }
}

// A linear search that returns the first entry with the id.
const CData_TrackTable* ContentCatalogs::FindTrackTable(std::string_view trackId) const {
  for (const auto& track : mTracks) {
    if (track->trackId == trackId) return track.get();
  }
  return nullptr;
}

CData_TrackTable* ContentCatalogs::FindTrackTable(std::string_view trackId) {
  // Delegates to the const overload so both share one search; the cast only drops the const added
  // for that call.
  return const_cast<CData_TrackTable*>(std::as_const(*this).FindTrackTable(trackId));
}

std::optional<song::TrackCatalogEntry> ContentCatalogs::FindTrack(std::string_view trackId) const {
  const CData_TrackTable* track = FindTrackTable(trackId);
  if (!track) return std::nullopt;
  // The entry holds a raw pointer into mTracks, valid until the next RebuildTempoCatalogs.
  return song::TrackCatalogEntry{track, track->name};
}

std::string ContentCatalogs::BpmOfTempo(std::string_view tempoId) const {
  const auto found = mTempos.find(tempoId);
  return found == mTempos.end() ? std::string() : found->second.bpm;
}

const CData_KeyTable* ContentCatalogs::FindKey(std::string_view keyId) const {
  const auto found = mKeys.find(keyId);
  return found == mKeys.end() ? nullptr : &found->second;
}

const CData_Code* ContentCatalogs::FindChord(std::string_view codeId) const {
  for (const CData_Code& chord : mChords) {
    if (chord.codeId == codeId) return &chord;
  }
  return nullptr;
}

std::string ContentCatalogs::DefaultValue(std::string_view name) const {
  const auto found = mDefaults.find(name);
  return found == mDefaults.end() ? std::string() : found->second;
}

std::string ContentCatalogs::ChordPreviewPathOf(std::string_view codeId) const {
  const std::string key = mBlocks.ChordProbe(codeId);
  // An empty probe key gives "" without building a path.
  return key.empty() ? std::string() : ChordPreviewPath(key);
}

}  // namespace content
