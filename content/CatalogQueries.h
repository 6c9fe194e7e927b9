// The list queries behind the UI: tracks, variations, drum sets, themes,
// tones, chords, genres, effect categories, remakes, recommendations, random
// song files and effect presets. Each returns the list text form (ListText.h)
// unless it says otherwise.
//
// Ids arrive as text from the UI and from song files. They are bound as
// integers after ParseCatalogId; an id that is not an optional sign and
// decimal digits matches nothing (empty list, false, ""). Columns, order,
// tie-breaks and UNION semantics are those of the literal queries the
// content was authored against.
//
// Event content (tables of eventDB) joins a list by UNION only while the
// event database is attached and the current song has an event number.
// Threads: a query holds the connection's lock while it runs, so threads may
// share the connection; the event number and clock of one CatalogQueries are
// set and read on the thread that owns it (the UI thread for the core's).
#pragma once

#include <string>
#include <string_view>

#include "content/CppSQLite3DB.h"

namespace content {

class CatalogQueries {
 public:
  explicit CatalogQueries(CppSQLite3DB& db);

  CppSQLite3DB& Db() const { return mDb; }

  // The current song's event number: "0" or "" means none.
  void SetEventNo(std::string eventNo) { mEventNo = std::move(eventNo); }
  const std::string& EventNo() const { return mEventNo; }
  bool IsEventSong() const { return !mEventNo.empty() && mEventNo != "0"; }
  // Event tables join the lists: attached and an event song.
  bool EventRuleApplies() const { return mDb.isEventAttached() && IsEventSong(); }

  // The clock the new mark is measured against (SQLite date text, "now" by
  // default); tests fix it.
  void SetNow(std::string now) { mNow = std::move(now); }
  const std::string& Now() const { return mNow; }

  // 1. id, name, colour, special mark, "000"; never tracks 12 and 15.
  std::string TrackList() const;
  // 2. id, name, volume, 1000, pan, arrangement, colour, sort value, parent,
  // flag, order. parent: genre for tracks below 9, drum set for the drum
  // track, parent id above 9. Empty parent/track count as "0", tempo as "2".
  std::string VariationList(std::string_view parent, std::string_view track, std::string_view tempo) const;
  // 3. id, name, flag.
  std::string DrumSets(std::string_view tempo) const;
  // 4. id, name, "000", hit, event id.
  std::string Themes(std::string_view tempo) const;
  // 5. name, track id, variation id, pan, 0, variation volume, track volume,
  // track id, flag.
  std::string ThemeVariations(std::string_view theme, std::string_view tempo) const;
  // 6. id, "<tone id>||<name>", "NULL", "255", "255", hit, order.
  std::string ToneList(std::string_view track, std::string_view variation) const;
  // 7. tone id, order of the variation's first tone.
  std::string FirstTone(std::string_view variation, std::string_view track) const;
  // 8. tone number (SORTNUM % 1000), name.
  std::string ToneNumberAndName(std::string_view track, std::string_view tone) const;
  // 9. variation name, tone number, tone name.
  std::string VariationAndToneNames(std::string_view track, std::string_view tone) const;
  // 10. the tone of `newVariation` with the same TONE_ID as `oldTone`.
  std::string SameTimbreTone(std::string_view track, std::string_view newVariation,
                             std::string_view oldTone) const;
  // 11. whether the variation exists for the track.
  bool VariationExists(std::string_view track, std::string_view variation) const;
  // 12. whether the tone exists for the variation.
  bool ToneExists(std::string_view track, std::string_view variation, std::string_view tone) const;
  // 13. id, chord 1, chord 2.
  std::string ChordCatalog() const;
  // 14. chord id, chord 2, chord 1, group. rating "A"/"B"/"C" picks a group.
  std::string ChordSuggestions(std::string_view eventNo, std::string_view currentChord,
                               std::string_view rating) const;
  // 15. genre id, name.
  std::string GenreList(std::string_view tempo) const;
  // 16. the requested columns (a comma-separated list of column names).
  std::string GenreRow(std::string_view genre, std::string_view columns) const;
  // 17-19. id, name, flag, order.
  std::string EffectTracks() const;
  std::string EffectTones(std::string_view effectTrack) const;
  std::string EffectBlocks(std::string_view effectTone) const;
  // 20. 0, file name, name, colour, new mark, genre name, tempo id, order.
  std::string RemakeFiles() const;
  // 21. name, id.
  std::string Recommendations(std::string_view tempo) const;
  // 22. genre id, file name of one random ordinary song file: of any genre
  // and tempo (both empty), of a tempo (genre empty or "0"), or of a genre
  // and tempo.
  std::string RandomSongFile(std::string_view genre, std::string_view tempo) const;
  // Tempo ids at which the genre has ordinary song files, ascending (the
  // tempo choices of a starting genre).
  std::string SongFileTempos(std::string_view genre) const;
  // 23. DSP type, parameter text.
  std::string PresetDsps(std::string_view preset) const;
  // 24. preset id, name.
  std::string MasterPresets() const;
  std::string TrackPresets() const;

 private:
  std::string List(const std::string& sql, const SqlParams& params) const;

  CppSQLite3DB& mDb;
  std::string mEventNo = "0";
  std::string mNow = "now";
};

// The three-character new/hit mark: "1" when CREATETIME is less than 60
// days before :now, else "0"; the ISHIT digit; "0". `alias` qualifies the
// columns ("TV." or "").
std::string NewFlagSql(std::string_view alias = "");

}  // namespace content
