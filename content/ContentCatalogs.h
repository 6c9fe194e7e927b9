// The catalogs the core keeps in memory: built-in keys, tempos and defaults;
// the chord list; tracks of the current tempo with drum sets and variations;
// themes; effect categories; the starting-song (style) list. Loaded from the
// content database through CatalogQueries; the tempo-dependent part is
// rebuilt as a whole when the song's tempo changes.
//
// Owned by the engine core; entries outlive songs (tracks keep pointers to
// track entries until the next tempo rebuild). UI thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/BlockQueries.h"
#include "content/CData_EffectCateBase.h"
#include "content/CData_KeyTable.h"
#include "content/CData_TempoTable.h"
#include "content/CData_Theme1.h"
#include "content/CData_TrackTable.h"
#include "content/CatalogQueries.h"
#include "content/ListText.h"
#include "song/CData_Code.h"
#include "song/CData_TempStyle.h"
#include "song/TrackCatalog.h"

namespace content {

// Built-in tables in list text form.
extern const char* const kBuiltInKeys;
extern const char* const kBuiltInTempos;
extern const char* const kBuiltInDefaults;

// One entry of the starting-song list: its style record and up to four
// further display texts (row columns 2 to 5, in stored order).
struct StyleListEntry {
  CData_TempStyle style;
  std::vector<std::string> displayTexts;
};

class ContentCatalogs : public song::TrackCatalog {
 public:
  explicit ContentCatalogs(const CatalogQueries& queries);

  // Engine start: defaults, keys, tempos, chords, then the catalogs of the
  // tempo. Database errors propagate as CppSQLite3Exception.
  void Load(std::string_view tempoId);
  void LoadBuiltIns();
  void LoadChords();
  // Replaces tracks (drum sets and their variations included) and themes.
  void RebuildTempoCatalogs(std::string_view tempoId);
  // Level 1 of the effect categories (again whenever the song's event number
  // is applied: event effects only show in event songs).
  void RebuildEffectTracks();
  // Levels 2 and 3, loaded when the UI opens an entry.
  void LoadEffectTones(CData_EffectCateBase& effectTrack);
  void LoadEffectSounds(CData_EffectCateBase& effectTone);
  // The variation list of a track (parent as the variation list takes it),
  // replacing the track's list; and the tones of one variation.
  void LoadTrackVariations(CData_TrackTable& track, std::string_view parent, std::string_view tempoId);
  void LoadTones(std::string_view trackId, CData_TrackVariationTable& variation);

  // Starting-song list of a kind: 1 all genres, 3 and 4 remakes, 5 the event
  // song list the message server returned (`eventList`), others the genres
  // of `tempoId`. Replaces the previous list.
  void RebuildStyleList(int kind, std::string_view tempoId, std::string_view eventList = {});
  const std::vector<StyleListEntry>& StyleList() const { return mStyles; }

  // Look-ups.
  const CData_TrackTable* FindTrackTable(std::string_view trackId) const;
  CData_TrackTable* FindTrackTable(std::string_view trackId);
  std::optional<song::TrackCatalogEntry> FindTrack(std::string_view trackId) const override;
  // BPM text of a tempo id, "" when unknown.
  std::string BpmOfTempo(std::string_view tempoId) const;
  const CData_KeyTable* FindKey(std::string_view keyId) const;
  const CData_Code* FindChord(std::string_view codeId) const;
  // Built-in defaults: "PreViewFade", "EffectPreViewFade", "DefaultTitle".
  std::string DefaultValue(std::string_view name) const;
  // The chord's preview sound (the chord probe's block, "<key>_ef").
  std::string ChordPreviewPathOf(std::string_view codeId) const;

  const std::string& TempoId() const { return mTempoId; }
  const std::vector<std::unique_ptr<CData_TrackTable>>& Tracks() const { return mTracks; }
  const std::vector<std::unique_ptr<CData_Theme1>>& Themes() const { return mThemes; }
  const std::vector<CData_Code>& Chords() const { return mChords; }
  const std::vector<std::unique_ptr<CData_EffectCateBase>>& EffectTracks() const { return mEffectTracks; }

 private:
  std::unique_ptr<CData_TrackVariationTable> MakeVariation(std::string_view trackId, const ListRow& row) const;

  const CatalogQueries& mQueries;
  BlockQueries mBlocks;
  std::string mTempoId;
  std::map<std::string, std::string, std::less<>> mDefaults;
  std::map<std::string, CData_KeyTable, std::less<>> mKeys;
  std::map<std::string, CData_TempoTable, std::less<>> mTempos;
  std::vector<CData_Code> mChords;
  std::vector<std::unique_ptr<CData_TrackTable>> mTracks;
  std::vector<std::unique_ptr<CData_Theme1>> mThemes;
  std::vector<std::unique_ptr<CData_EffectCateBase>> mEffectTracks;
  std::vector<StyleListEntry> mStyles;
};

}  // namespace content
