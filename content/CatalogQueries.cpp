/*
 * Builds and runs the catalogue's list queries for tracks, variations, tones, drum sets, themes,
 * chords, genres, effect categories, remakes, song files and presets. Methods that take ids parse
 * them with ParseIds or ParseCatalogId, so only bound numbers reach the SQL. When an id fails to
 * parse, the method returns an empty result, or false for the existence checks. List queries go
 * through List, which binds the :now clock that NewFlagSql needs. Under EventRuleApplies, many
 * queries add the event database's rows by UNION under their ENG name.
 */
#include "content/CatalogQueries.h"

#include <array>
#include <optional>

#include "content/ContentDb.h"
#include "content/ContentQuery.h"
#include "platform/Text.h"

namespace content {
namespace {

// Short form of LanguageColumn, the name column used by most queries here.
std::string Lang() { return LanguageColumn(); }

// Ids that may reach SQL. Empty optional when any of them is not an id.
template <size_t N>
std::optional<std::array<long long, N>> ParseIds(const std::array<std::string_view, N>& texts) {
  // Parses the texts in order and stops at the first one that is not an id, so a single bad text
  // empties the whole result. E.g. {"3", "x"} yields nullopt, while {"3", "9"} yields {3, 9}.
  std::array<long long, N> ids{};
  for (size_t i = 0; i < N; ++i) {
    const std::optional<long long> id = ParseCatalogId(texts[i]);
    if (!id) return std::nullopt;
    ids[i] = *id;
  }
  return ids;
}

// Only an empty text takes the fallback; "0" and every other text pass through unchanged.
std::string_view OrDefault(std::string_view text, std::string_view fallback) {
  return text.empty() ? fallback : text;
}

// A comma-separated list of plain column names (GENRE row look-ups).
bool IsColumnList(std::string_view columns) {
  // Splits the list at commas. Each trimmed piece must be non-empty and start with a letter or
  // underscore, followed by letters, underscores or digits. E.g. "ENG, TEMPOID" passes, "ENG,"
  // fails on its empty last piece, and "1A" or "A B" fail on a character.
  if (columns.empty()) return false;
  size_t start = 0;
  while (start <= columns.size()) {
    size_t end = columns.find(',', start);
    if (end == std::string_view::npos) end = columns.size();
    const std::string_view name = platform::TrimView(columns.substr(start, end - start));
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      const bool digit = c >= '0' && c <= '9';
      if (!letter && !(digit && i > 0)) return false;
    }
    // After the last piece, end equals size, so start passes size and the loop ends. The <= bound
    // lets a trailing comma still yield one empty piece, which then fails.
    start = end + 1;
  }
  return true;
}

}  // namespace

// Yields a three-character flag. The first character is '1' when CREATETIME lies under 60 days
// before :now, else '0'; ISHIT follows, then '0'. E.g. a row created 10 days ago with ISHIT 1
// gives '110'. The alias prefixes both columns, as with "T." for a joined table.
std::string NewFlagSql(std::string_view alias) {
  const std::string a(alias);
  return "CASE WHEN JULIANDAY(:now) - JULIANDAY(" + a + "CREATETIME) < 60 THEN '1' ELSE '0' END || " + a +
         "ISHIT || '0'";
}

CatalogQueries::CatalogQueries(CppSQLite3DB& db) : mDb(db) {}

// Copies the caller's bindings and adds :now from mNow, so no caller binds the clock itself.
std::string CatalogQueries::List(const std::string& sql, const SqlParams& params) const {
  SqlParams all = params;
  all.push_back({":now", mNow});
  return RunListQuery(mDb, sql, all);
}

std::string CatalogQueries::TrackList() const {
  // Tracks 12 and 15 are left out, and the fifth column is the constant '000'.
  return List("SELECT ID, " + Lang() + ", COLOR, ISSPECIAL, '000' FROM TRACK WHERE ID NOT IN (12, 15) ORDER BY SORTNUM",
              {});
}

std::string CatalogQueries::VariationList(std::string_view parent, std::string_view track,
                                          std::string_view tempo) const {
  // An empty parent and an empty track default to 0, and an empty tempo to 2, before parsing. The
  // branches below choose the query first by track id, then by parent id.
  const auto ids = ParseIds<3>({OrDefault(parent, "0"), OrDefault(track, "0"), OrDefault(tempo, "2")});
  if (!ids) return {};
  const auto [parentId, trackId, tempoId] = *ids;
  const SqlParams params = {{":parent", parentId}, {":track", trackId}, {":tempo", tempoId}};
  const std::string lang = Lang();
  const std::string flag = NewFlagSql();
  const bool eventUnion = EventRuleApplies();

  // Tracks above 9 list only the variations under this parent at this tempo, with sort value 'A'
  // and no event UNION.
  if (trackId > 9) {
    return List("SELECT ID, " + lang + ", VOLUME, 1000, PAN, ARRANGE, RGB, 'A', :parent, " + flag +
                    ", SORTNUM FROM TRACKVARIATION WHERE TRACK_ID = :track AND PARENT_ID = :parent"
                    " AND TEMPOID = :tempo AND ISVISIBLE = 1 ORDER BY SORTNUM",
                params);
  }

  // The drum condition has no tempo filter, and every row gets sort value 'Z'.
  if (trackId == 9) {
    // Drum variations: all visible ones, or those of one drum set.
    const std::string condition =
        parentId == 0 ? "TRACK_ID = 9 AND ISVISIBLE = 1" : "TRACK_ID = 9 AND PARENT_ID = :parent AND ISVISIBLE = 1";
    const auto select = [&](const std::string& name, const char* table) {
      return "SELECT ID, " + name + ", VOLUME, 1000, PAN, ARRANGE, RGB, 'Z', :parent, " + flag + ", SORTNUM FROM " +
             table + " WHERE " + condition;
    };
    std::string sql = select(lang, "TRACKVARIATION");
    if (eventUnion) sql += " UNION " + select("ENG", "eventDB.TRACKVARIATION");
    return List(sql + " ORDER BY SORTNUM", params);
  }

  // Parent 0 on a track below 9 lists every visible variation of the track at the tempo.
  if (parentId == 0) {
    const auto select = [&](const std::string& name, const char* table) {
      return "SELECT ID, " + name + ", VOLUME, 1000, PAN, ARRANGE, RGB, 'A', :parent, " + flag + ", SORTNUM FROM " +
             table + " WHERE TRACK_ID = :track AND TEMPOID = :tempo AND ISVISIBLE = 1";
    };
    std::string sql = select(lang, "TRACKVARIATION");
    if (eventUnion) sql += " UNION " + select("ENG", "eventDB.TRACKVARIATION");
    return List(sql + " ORDER BY SORTNUM", params);
  }

  // The parent is a genre: variations ranked by how they suit it.
  const std::string columns = "SELECT T.ID, T." + lang + ", T.VOLUME, 1000, T.PAN, T.ARRANGE, T.RGB, ";
  // This branch depends on the event database being attached, while the UNION below still needs
  // the event rule. The MUBOT join keeps only variations with a match row for the genre, and a
  // MATCH_VALUE outside A to C becomes 'Z'. Under the rule, a match sortnum of 1 sorts as 101,
  // after the event rows fixed at 100.
  if (mDb.isEventAttached()) {
    // Only matched variations; in an event song the event's own variations
    // lead the 'A' group.
    std::string sql = columns +
                      "CASE WHEN M.MATCH_VALUE IN ('A', 'B', 'C') THEN M.MATCH_VALUE ELSE 'Z' END AS SORTVALUE,"
                      " :parent, " +
                      NewFlagSql("T.") + ", M.MATCH_VALUE_SORTNUM * 100" + (eventUnion ? " + 1" : "") +
                      " AS MATCH_VALUE_SORTNUM FROM MUBOT M JOIN TRACKVARIATION T ON M.TRACK_ID = T.TRACK_ID"
                      " AND M.TRACKVARI_ID=T.ID WHERE GENRE_ID = :parent AND M.TRACK_ID = :track"
                      " AND T.TEMPOID = :tempo AND T.ISVISIBLE = 1";
    if (eventUnion) {
      sql += " UNION SELECT ID, ENG, VOLUME, 1000, PAN, ARRANGE, RGB, 'A', :parent, " + flag +
             ", 100 FROM eventDB.TRACKVARIATION WHERE TRACK_ID = :track AND TEMPOID = :tempo AND ISVISIBLE = 1";
    }
    return List(sql + " ORDER BY SORTVALUE, MATCH_VALUE_SORTNUM", params);
  }
  // Without event content every visible variation is listed; unmatched ones
  // last, in id order.
  const std::string match = " FROM MUBOT WHERE TRACK_ID = :track AND TRACKVARI_ID = T.ID AND GENRE_ID = :parent)";
  // Correlated sub-selects look up each variation's match for the genre. A missing match gives
  // sort value 'Z' and sort key 1000000, so unmatched variations follow every matched one, with
  // T.ID breaking ties. E.g. MATCH_VALUE 'B' with sortnum 3 sorts as ('B', 300).
  return List(columns + "CASE IFNULL((SELECT MATCH_VALUE" + match +
                  ", 'Z') WHEN 'A' THEN 'A' WHEN 'B' THEN 'B' WHEN 'C' THEN 'C' ELSE 'Z' END AS SORTVALUE, :parent, " +
                  NewFlagSql("T.") + ", IFNULL((SELECT MATCH_VALUE_SORTNUM * 100" + match +
                  ", 1000000) AS MATCH_VALUE_SORTNUM FROM TRACKVARIATION T WHERE T.TRACK_ID = :track"
                  " AND T.TEMPOID = :tempo AND T.ISVISIBLE = 1 ORDER BY SORTVALUE, MATCH_VALUE_SORTNUM, T.ID",
              params);
}

// Drum sets are the track 9 rows of TRACK_DRUM at the tempo, each carrying its flag.
std::string CatalogQueries::DrumSets(std::string_view tempo) const {
  const auto ids = ParseIds<1>({tempo});
  if (!ids) return {};
  return List("SELECT ID, " + Lang() + ", " + NewFlagSql() +
                  " FROM TRACK_DRUM WHERE TRACK_ID = 9 AND TEMPO_ID = :tempo ORDER BY SORTNUM",
              {{":tempo", (*ids)[0]}});
}

// Themes are the track 17 rows of TRACK_DRUM at the tempo, and the third column is the constant
// '000'.
std::string CatalogQueries::Themes(std::string_view tempo) const {
  const auto ids = ParseIds<1>({tempo});
  if (!ids) return {};
  return List("SELECT ID, " + Lang() +
                  ", '000', ISHIT, EVENT_ID FROM TRACK_DRUM WHERE TRACK_ID = 17 AND TEMPO_ID = :tempo ORDER BY SORTNUM",
              {{":tempo", (*ids)[0]}});
}

std::string CatalogQueries::ThemeVariations(std::string_view theme, std::string_view tempo) const {
  const auto ids = ParseIds<2>({theme, tempo});
  if (!ids) return {};
  // Joins each link of the theme to its variation and to that variation's track, keeping only
  // variations at the tempo. Each row carries both the variation's and the track's VOLUME.
  return List("SELECT TV." + Lang() + ", TV.TRACK_ID, TV.ID, PAN, 0, TV.VOLUME, T.VOLUME, TV.TRACK_ID, " +
                  NewFlagSql("TV.") +
                  " FROM THEME_TRACKVARIATION_LINK TTL, TRACKVARIATION TV, TRACK T"
                  " WHERE TTL.REF_TRACKID = TV.TRACK_ID AND TTL.REF_ID = TV.ID AND TTL.PARENTID = :theme"
                  " AND TV.TRACK_ID = TTL.REF_TRACKID AND TTL.REF_TRACKID = T.ID AND TV.TEMPOID = :tempo"
                  " ORDER BY TV.SORTNUM",
              {{":theme", (*ids)[0]}, {":tempo", (*ids)[1]}});
}

std::string CatalogQueries::ToneList(std::string_view track, std::string_view variation) const {
  const auto ids = ParseIds<2>({track, variation});
  if (!ids) return {};
  const auto select = [](const std::string& name, const char* table) {
    // The second column joins TONE_ID and the name with '||' between them, e.g. TONE_ID 5 and name
    // Piano give '5||Piano'.
    return "SELECT ID, TONE_ID||'||'||" + name + ", 'NULL', '255', '255', ISHIT, SORTNUM FROM " + table +
           " WHERE TRACK_ID = :track AND ISVISIBLE = 1 AND PARENT_ID = :variation";
  };
  std::string sql = select(Lang(), "TONE");
  if (EventRuleApplies()) sql += " UNION " + select("ENG", "eventDB.TONE");
  return List(sql + " ORDER BY SORTNUM", {{":track", (*ids)[0]}, {":variation", (*ids)[1]}});
}

// Returns the ID and SORTNUM of the lowest-SORTNUM tone, taken over both tables when the rule
// applies. Tones that are not visible count as well.
std::string CatalogQueries::FirstTone(std::string_view variation, std::string_view track) const {
  const auto ids = ParseIds<2>({variation, track});
  if (!ids) return {};
  std::string sql = "SELECT ID, SORTNUM FROM TONE WHERE PARENT_ID = :variation AND TRACK_ID = :track";
  if (EventRuleApplies()) {
    sql += " UNION SELECT ID, SORTNUM FROM eventDB.TONE WHERE PARENT_ID = :variation AND TRACK_ID = :track";
  }
  return List(sql + " ORDER BY SORTNUM LIMIT 1", {{":variation", (*ids)[0]}, {":track", (*ids)[1]}});
}

std::string CatalogQueries::ToneNumberAndName(std::string_view track, std::string_view tone) const {
  const auto ids = ParseIds<2>({track, tone});
  if (!ids) return {};
  // The tone number is SORTNUM % 1000, e.g. SORTNUM 2005 gives 5.
  const std::string select = "SELECT SORTNUM % 1000, " + Lang() + " FROM ";
  std::string sql = select + "TONE WHERE TRACK_ID = :track AND ID = :tone";
  if (EventRuleApplies()) sql += " UNION " + select + "eventDB.TONE WHERE TRACK_ID = :track AND ID = :tone";
  return List(sql, {{":track", (*ids)[0]}, {":tone", (*ids)[1]}});
}

std::string CatalogQueries::VariationAndToneNames(std::string_view track, std::string_view tone) const {
  const auto ids = ParseIds<2>({track, tone});
  if (!ids) return {};
  const std::string lang = Lang();
  // Prefixing both table names builds the same join for the main and the event database. As a
  // result, each part joins tones only to variations of its own database.
  const auto select = [&](const std::string& db) {
    return "SELECT TV." + lang + ", T.SORTNUM % 1000, T." + lang + " FROM " + db + "TONE T JOIN " + db +
           "TRACKVARIATION TV ON T.PARENT_ID=TV.ID AND T.TRACK_ID=TV.TRACK_ID WHERE T.TRACK_ID=:track AND T.ID = :tone";
  };
  std::string sql = select("");
  if (EventRuleApplies()) sql += " UNION " + select("eventDB.");
  return List(sql, {{":track", (*ids)[0]}, {":tone", (*ids)[1]}});
}

std::string CatalogQueries::SameTimbreTone(std::string_view track, std::string_view newVariation,
                                           std::string_view oldTone) const {
  const auto ids = ParseIds<3>({track, newVariation, oldTone});
  if (!ids) return {};
  // Finds the tone of the new variation that shares TONE_ID with the old tone. The old tone is
  // matched by track and ID only, and only the main TONE table is searched.
  return List(
      "SELECT ID FROM TONE WHERE TRACK_ID = :track AND PARENT_ID = :variation AND TONE_ID ="
      " (SELECT TONE_ID FROM TONE WHERE TRACK_ID = :track AND ID = :tone)",
      {{":track", (*ids)[0]}, {":variation", (*ids)[1]}, {":tone", (*ids)[2]}});
}

bool CatalogQueries::VariationExists(std::string_view track, std::string_view variation) const {
  const auto ids = ParseIds<2>({track, variation});
  if (!ids) return false;
  // The check passes when either table holds the row. The UNION of SELECT * needs both tables to
  // have the same columns.
  std::string sql = "SELECT * FROM TRACKVARIATION WHERE TRACK_ID = :track AND ID = :variation";
  if (EventRuleApplies()) {
    sql += " UNION SELECT * FROM eventDB.TRACKVARIATION WHERE TRACK_ID = :track AND ID = :variation";
  }
  return RunHasRowQuery(mDb, sql, {{":track", (*ids)[0]}, {":variation", (*ids)[1]}});
}

bool CatalogQueries::ToneExists(std::string_view track, std::string_view variation, std::string_view tone) const {
  const auto ids = ParseIds<3>({track, variation, tone});
  if (!ids) return false;
  // Searches only the main TONE table, with the variation as the tone's parent.
  return RunHasRowQuery(mDb, "SELECT * FROM TONE WHERE TRACK_ID = :track AND PARENT_ID = :variation AND ID = :tone",
                        {{":track", (*ids)[0]}, {":variation", (*ids)[1]}, {":tone", (*ids)[2]}});
}

std::string CatalogQueries::ChordCatalog() const { return List("SELECT ID, CHORD1, CHORD2 FROM CHORD", {}); }

std::string CatalogQueries::ChordSuggestions(std::string_view eventNo, std::string_view currentChord,
                                             std::string_view rating) const {
  // A current chord that is not an id returns empty before the event is looked at. An event text
  // that is not an id only skips the event branch.
  const std::optional<long long> chord = ParseCatalogId(currentChord);
  if (!chord) return {};
  const std::optional<long long> event = ParseCatalogId(eventNo);
  // Event 52 offers the ordinary suggestions. The event chords live in the
  // event database, so they are only asked for while it is attached.
  if (event && *event > 0 && *event != 52 && mDb.isEventAttached()) {
    return List(
        "SELECT DISTINCT C.ID, C.CHORD2, C.CHORD1, 1 FROM MUBOTCHORD M, CHORD C WHERE C.ID IN"
        " (SELECT DISTINCT ID FROM eventDB.MUBOTCHORD WHERE EV_CODE = :event)",
        {{":event", *event}});
  }
  // Chord 0 lists every chord, with an empty fourth column.
  if (*chord == 0) return List("SELECT ID, CHORD2, CHORD1, '' FROM CHORD", {});
  // Ratings A, B and C pick match groups 1 to 3. Any other rating, including an empty one, keeps
  // group 0, which lists all groups ordered by group and then CHORD1.
  int group = 0;
  if (rating == "A") group = 1;
  if (rating == "B") group = 2;
  if (rating == "C") group = 3;
  const std::string select =
      "SELECT M.ID, C.CHORD2, C.CHORD1, M.MATCHGROUP FROM MUBOTCHORD M, CHORD C WHERE M.CURRENTID = :chord";
  if (group == 0) return List(select + " AND C.ID = M.ID ORDER BY M.MATCHGROUP, C.CHORD1", {{":chord", *chord}});
  return List(select + " AND C.ID = M.ID AND M.MATCHGROUP = :group ORDER BY M.MATCHGROUP, C.CHORD1",
              {{":chord", *chord}, {":group", static_cast<long long>(group)}});
}

std::string CatalogQueries::GenreList(std::string_view tempo) const {
  const std::string select = "SELECT GENRE_ID, " + Lang() + " FROM GENRE WHERE ";
  // An empty tempo lists a fixed set of genres with no tempo filter. Tempo 2 lists the same set
  // without genre 14 at that tempo. Any other tempo lists all of its genres.
  if (tempo.empty()) {
    return List(select + "GENRE_ID IN (1,2,3,4,5,6,7,8,9,10,11,12,13,14,27) ORDER BY SORTNUM", {});
  }
  const auto ids = ParseIds<1>({tempo});
  if (!ids) return {};
  if (tempo == "2") {
    return List(select + "GENRE_ID IN (1,2,3,4,5,6,7,8,9,10,11,12,13,27) AND TEMPOID = :tempo ORDER BY SORTNUM",
                {{":tempo", (*ids)[0]}});
  }
  return List(select + "TEMPOID = :tempo ORDER BY SORTNUM", {{":tempo", (*ids)[0]}});
}

std::string CatalogQueries::GenreRow(std::string_view genre, std::string_view columns) const {
  const auto ids = ParseIds<1>({genre});
  // The column list is pasted into the SQL text, so it must pass IsColumnList first; only the
  // genre id is bound.
  if (!ids || !IsColumnList(columns)) return {};
  return List("SELECT " + std::string(columns) + " FROM GENRE WHERE GENRE_ID = :genre", {{":genre", (*ids)[0]}});
}

namespace {

// Queries 17 to 19: one level of the effect categories.
std::string EffectLevelSql(const char* table, const char* condition, const std::string& lang, bool eventUnion) {
  // The condition text goes as it stands into both the main and the eventDB part, so the caller
  // must bind any parameter it names.
  const auto select = [&](const std::string& name, const std::string& from) {
    return "SELECT ID, " + name + ", " + NewFlagSql() + ", SORTNUM FROM " + from + " WHERE " + condition;
  };
  std::string sql = select(lang, table);
  if (eventUnion) sql += " UNION " + select("ENG", std::string("eventDB.") + table);
  return sql + " ORDER BY SORTNUM";
}

}  // namespace

std::string CatalogQueries::EffectTracks() const {
  return List(EffectLevelSql("EFFECTTRACK", "ISVISIBLE = 1", Lang(), EventRuleApplies()), {});
}

std::string CatalogQueries::EffectTones(std::string_view effectTrack) const {
  const auto ids = ParseIds<1>({effectTrack});
  if (!ids) return {};
  return List(EffectLevelSql("EFFECTTONE", "PARENT_ID = :parent AND ISVISIBLE = 1", Lang(), EventRuleApplies()),
              {{":parent", (*ids)[0]}});
}

// Effect blocks are listed under their tone with no ISVISIBLE filter, unlike the two levels above.
std::string CatalogQueries::EffectBlocks(std::string_view effectTone) const {
  const auto ids = ParseIds<1>({effectTone});
  if (!ids) return {};
  return List(EffectLevelSql("EFFECTBLOCK", "PARENT_ID = :parent", Lang(), EventRuleApplies()),
              {{":parent", (*ids)[0]}});
}

std::string CatalogQueries::RemakeFiles() const {
  // While event.dat is attached its remakes replace the ordinary ones.
  const std::string db = mDb.isEventAttached() ? "eventDB." : "";
  // Only rows with FLAG 4 are listed. The fourth column is a colour code followed by '\a', plus
  // 'N' when CDATE lies under 60 days before :now. Rows come in descending FID order.
  return List("SELECT 0, R.FILENAME,R." + Lang() +
                  ", CASE WHEN JULIANDAY(:now) - JULIANDAY(R.CDATE) < 60 THEN '0x9CD50F'||'\a'||'N'"
                  " ELSE '0x9A9A9E'||'\a' END AS FONT_COLOR, G.ENG FID, G.TEMPOID, R.FID AS SORTNUM FROM " +
                  db + "REMAKEFILE R INNER JOIN " + db +
                  "GENRE G ON R.GENRE_ID = G.GENRE_ID WHERE R.FLAG = 4 ORDER BY SORTNUM DESC",
              {});
}

std::string CatalogQueries::Recommendations(std::string_view tempo) const {
  const auto ids = ParseIds<1>({tempo});
  if (!ids) return {};
  return List("SELECT RECOMMEND_NAME, RECOMMEND_ID FROM RECOMMEND_INFO WHERE TEMPOID = :tempo",
              {{":tempo", (*ids)[0]}});
}

std::string CatalogQueries::RandomSongFile(std::string_view genre, std::string_view tempo) const {
  const std::string select = "SELECT GENRE_ID, FILENAME FROM GFILELIST WHERE ";
  const std::string ending = "EVCODE = 0 ORDER BY RANDOM() LIMIT 1";
  // With both texts empty, any file qualifies; with genre empty or "0", any file at the tempo. A
  // genre given without a tempo fails the tempo parse and returns empty. Only rows with EVCODE 0
  // are considered, and ORDER BY RANDOM() LIMIT 1 picks one of them.
  if (genre.empty() && tempo.empty()) return List(select + ending, {});
  const auto tempoId = ParseCatalogId(tempo);
  if (!tempoId) return {};
  if (genre.empty() || genre == "0") return List(select + "TEMPOID = :tempo AND " + ending, {{":tempo", *tempoId}});
  // Genre 27 has no song files of its own at tempo 4; it borrows genre 14's.
  const std::string_view lookedUp = (genre == "27" && tempo == "4") ? std::string_view("14") : genre;
  const auto genreId = ParseCatalogId(lookedUp);
  if (!genreId) return {};
  return List(select + "GENRE_ID = :genre AND TEMPOID = :tempo AND " + ending,
              {{":genre", *genreId}, {":tempo", *tempoId}});
}

std::string CatalogQueries::SongFileTempos(std::string_view genre) const {
  const auto ids = ParseIds<1>({genre});
  if (!ids) return {};
  // Returns the distinct tempos, in ascending order, that have a row with EVCODE 0 for the genre.
  return List("SELECT DISTINCT TEMPOID FROM GFILELIST WHERE GENRE_ID = :genre AND EVCODE = 0 ORDER BY TEMPOID",
              {{":genre", (*ids)[0]}});
}

std::string CatalogQueries::PresetDsps(std::string_view preset) const {
  const auto ids = ParseIds<1>({preset});
  if (!ids) return {};
  // Returns the DSP rows of every DSPID linked to the preset through DSPPRESET.
  return List("SELECT DSPTYPE, DSPPARAM FROM DSP WHERE DSPID IN (SELECT DSPID FROM DSPPRESET WHERE PRESETID = :preset)",
              {{":preset", (*ids)[0]}});
}

std::string CatalogQueries::MasterPresets() const {
  // Master presets and track presets differ only in PRESET_TYPE, 'M' or 'T'.
  return List("SELECT PRESETID, " + Lang() + " FROM PRESET WHERE PRESET_TYPE = 'M' ORDER BY PRESETID", {});
}

std::string CatalogQueries::TrackPresets() const {
  return List("SELECT PRESETID, " + Lang() + " FROM PRESET WHERE PRESET_TYPE = 'T' ORDER BY PRESETID", {});
}

}  // namespace content
