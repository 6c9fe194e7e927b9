/*
 * Builds the table list of the content and event databases once and turns it into CREATE TABLE and
 * CREATE INDEX scripts. BuildTables puts TRACK, TRACKVARIATION and TONE first, then one table per
 * kBlockTables entry with the shared block layout, then the remaining tables. ContentTables keeps
 * that vector in a function-local static. ContentSchemaSql emits every table and every index.
 * EventSchemaSql keeps only the tables marked inEventDb, adds their event-only columns, keeps the
 * indexes whose table is marked, and adds EVENT_INFO.
 */
#include "content/ContentSchema.h"

namespace content {
namespace {

// Columns repeated across many tables are declared once, so every table spells their names and
// types identically.
constexpr SchemaColumn kKor{"KOR", "TEXT"};
constexpr SchemaColumn kEng{"ENG", "TEXT"};
constexpr SchemaColumn kJpn{"JPN", "TEXT"};
constexpr SchemaColumn kCreateTime{"CREATETIME", "TEXT"};
constexpr SchemaColumn kIsHit{"ISHIT", "INTEGER"};
constexpr SchemaColumn kSortNum{"SORTNUM", "INTEGER"};
constexpr SchemaColumn kIsVisible{"ISVISIBLE", "INTEGER"};

// Each block table gets its own copy of this list, so all five SONGPARAM tables have the same
// columns in the same order.
std::vector<SchemaColumn> BlockColumns() {
  return {{"ID", "INTEGER PRIMARY KEY"},
          {"REF_ID", "INTEGER NOT NULL DEFAULT 0"},
          {"TRACK_ID", "INTEGER"},
          {"PARENT_ID", "INTEGER"},  // the tone
          {"CHORD_ID", "INTEGER"},
          {"TIME", "INTEGER"},
          {"PREPLAY", "INTEGER"},
          {"VOLUME", "INTEGER"},
          {"PAN", "INTEGER"},
          kKor,
          kEng,
          kJpn,
          kCreateTime,
          kIsHit,
          kSortNum,
          {"PRESTARTTIME", "INTEGER"},
          {"PREENDTIME", "INTEGER"}};
}

// The order of this vector is the order of the CREATE TABLE statements and of ContentTables().
std::vector<SchemaTable> BuildTables() {
  std::vector<SchemaTable> tables = {
      {"TRACK",
       {{"ID", "INTEGER PRIMARY KEY"}, kKor, kEng, kJpn, {"COLOR", "INTEGER"}, {"ISSPECIAL", "INTEGER"},
        {"VOLUME", "INTEGER"}, kSortNum},
       false,
       {}},
      {"TRACKVARIATION",
       {{"ID", "INTEGER PRIMARY KEY"}, {"TRACK_ID", "INTEGER"}, {"PARENT_ID", "INTEGER"}, {"TEMPOID", "INTEGER"},
        kKor, kEng, kJpn, {"VOLUME", "INTEGER"}, {"PAN", "INTEGER"}, {"ARRANGE", "TEXT"}, {"RGB", "TEXT"},
        kCreateTime, kIsHit, kSortNum, kIsVisible},
       true,
       {}},
      {"TONE",
       {{"ID", "INTEGER PRIMARY KEY"}, {"TRACK_ID", "INTEGER"}, {"PARENT_ID", "INTEGER"}, {"TONE_ID", "INTEGER"},
        kKor, kEng, kJpn, kIsVisible, kIsHit, kSortNum},
       true,
       {}},
  };
  // Five block tables, each marked inEventDb and without event-only columns, go between TONE and
  // the effect tables.
  for (std::string_view blockTable : kBlockTables) tables.push_back({blockTable, BlockColumns(), true, {}});
  // MUBOTCHORD is the only table here with an event-only column, EV_CODE, so its event.dat form
  // has one column more than its pattern.dat form.
  const std::vector<SchemaTable> rest = {
      {"EFFECTTRACK", {{"ID", "INTEGER PRIMARY KEY"}, kKor, kEng, kJpn, kCreateTime, kIsHit, kSortNum, kIsVisible},
       true, {}},
      {"EFFECTTONE",
       {{"ID", "INTEGER PRIMARY KEY"}, {"PARENT_ID", "INTEGER"}, kKor, kEng, kJpn, kCreateTime, kIsHit, kSortNum,
        kIsVisible},
       true,
       {}},
      {"EFFECTBLOCK",
       {{"ID", "INTEGER PRIMARY KEY"}, {"PARENT_ID", "INTEGER"}, kKor, kEng, kJpn,
        {"SONGTIME", "REAL"},  // the effect sound's length
        kCreateTime, kIsHit, kSortNum, {"TRACK_ID", "INTEGER"}, {"CHORD_ID", "INTEGER"},
        {"REF_ID", "INTEGER NOT NULL DEFAULT 0"}, {"PRESTARTTIME", "INTEGER"}, {"PREENDTIME", "INTEGER"}},
       true,
       {}},
      {"TRACK_DRUM",
       {{"ID", "INTEGER PRIMARY KEY"}, kKor, kEng, kJpn, {"TRACK_ID", "INTEGER"}, {"TEMPO_ID", "INTEGER"},
        kCreateTime, kIsHit, {"EVENT_ID", "INTEGER"}, kSortNum},
       false,
       {}},
      {"THEME_TRACKVARIATION_LINK",
       {{"PARENTID", "INTEGER"}, {"REF_TRACKID", "INTEGER"}, {"REF_ID", "INTEGER"}},
       false,
       {}},
      {"CHORD", {{"ID", "INTEGER PRIMARY KEY"}, {"CHORD1", "TEXT"}, {"CHORD2", "TEXT"}}, false, {}},
      {"MUBOTCHORD",
       {{"ID", "INTEGER"}, {"CURRENTID", "INTEGER"}, {"MATCHGROUP", "INTEGER"}},
       true,
       {{"EV_CODE", "INTEGER"}}},
      {"MUBOT",
       {{"TRACK_ID", "INTEGER"}, {"TRACKVARI_ID", "INTEGER"}, {"GENRE_ID", "INTEGER"}, {"MATCH_VALUE", "TEXT"},
        {"MATCH_VALUE_SORTNUM", "INTEGER"}},
       false,
       {}},
      {"GENRE", {{"GENRE_ID", "INTEGER PRIMARY KEY"}, kKor, kEng, kJpn, {"TEMPOID", "INTEGER"}, kSortNum}, true, {}},
      {"GFILELIST",
       {{"GENRE_ID", "INTEGER"}, {"FILENAME", "TEXT"}, {"TEMPOID", "INTEGER"}, {"EVCODE", "INTEGER"}},
       false,
       {}},
      {"REMAKEFILE",
       {{"FILENAME", "TEXT"}, {"FID", "INTEGER"}, {"CDATE", "TEXT"}, {"GENRE_ID", "INTEGER"}, {"FLAG", "INTEGER"},
        kKor, kEng, kJpn},
       true,
       {}},
      {"RECOMMEND_INFO",
       {{"RECOMMEND_NAME", "TEXT"}, {"RECOMMEND_ID", "INTEGER"}, {"TEMPOID", "INTEGER"}},
       false,
       {}},
      {"PRESET", {{"PRESETID", "INTEGER PRIMARY KEY"}, kKor, kEng, kJpn, {"PRESET_TYPE", "TEXT"}}, false, {}},
      {"DSPPRESET", {{"PRESETID", "INTEGER"}, {"DSPID", "INTEGER"}}, false, {}},
      {"DSP", {{"DSPID", "INTEGER PRIMARY KEY"}, {"DSPTYPE", "INTEGER"}, {"DSPPARAM", "TEXT"}}, false, {}},
  };
  // The rest are appended after the block tables, keeping the three-part order fixed.
  tables.insert(tables.end(), rest.begin(), rest.end());
  return tables;
}

// Indexes for the look-ups a song load makes for every cell.
constexpr std::string_view kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS IX_TRACKVARIATION_TRACK ON TRACKVARIATION (TRACK_ID, TEMPOID)",
    "CREATE INDEX IF NOT EXISTS IX_TONE_PARENT ON TONE (TRACK_ID, PARENT_ID)",
    "CREATE INDEX IF NOT EXISTS IX_SONGPARAMS_CELL ON SONGPARAMS (TRACK_ID, PARENT_ID, CHORD_ID, SORTNUM)",
    "CREATE INDEX IF NOT EXISTS IX_SONGPARAMD_CELL ON SONGPARAMD (TRACK_ID, PARENT_ID, CHORD_ID, SORTNUM)",
    "CREATE INDEX IF NOT EXISTS IX_SONGPARAMV_CELL ON SONGPARAMV (TRACK_ID, PARENT_ID, CHORD_ID, SORTNUM)",
    "CREATE INDEX IF NOT EXISTS IX_SONGPARAMR_CELL ON SONGPARAMR (TRACK_ID, PARENT_ID, CHORD_ID, SORTNUM)",
    "CREATE INDEX IF NOT EXISTS IX_SONGPARAMF_CELL ON SONGPARAMF (TRACK_ID, PARENT_ID, CHORD_ID, SORTNUM)",
    "CREATE INDEX IF NOT EXISTS IX_EFFECTBLOCK_PARENT ON EFFECTBLOCK (PARENT_ID)",
    "CREATE INDEX IF NOT EXISTS IX_MUBOT_GENRE ON MUBOT (GENRE_ID, TRACK_ID, TRACKVARI_ID)",
    "CREATE INDEX IF NOT EXISTS IX_MUBOTCHORD_CURRENT ON MUBOTCHORD (CURRENTID)",
};

// Only the indexes of tables the event database repeats go into event.dat.
void AppendIndexes(std::string& sql, bool eventDbOnly);

// Example: TRACK with withEventColumns false gives "CREATE TABLE IF NOT EXISTS TRACK (ID INTEGER
// PRIMARY KEY, KOR TEXT, ..., SORTNUM INTEGER);" and a newline. The shared `first` flag puts a
// comma before every column except the very first, including any event-only columns added after
// the regular ones.
void AppendCreateTable(std::string& sql, const SchemaTable& table, bool withEventColumns) {
  sql += "CREATE TABLE IF NOT EXISTS ";
  sql += table.name;
  sql += " (";
  bool first = true;
  const auto appendColumn = [&](const SchemaColumn& column) {
    if (!first) sql += ", ";
    first = false;
    sql += column.name;
    sql += ' ';
    sql += column.type;
  };
  for (const SchemaColumn& column : table.columns) appendColumn(column);
  if (withEventColumns) {
    for (const SchemaColumn& column : table.eventOnlyColumns) appendColumn(column);
  }
  sql += ");\n";
}

}  // namespace

// The vector is built on the first call and returned by reference afterwards. Concurrent first
// calls still build it once, by the language's rule for local statics.
const std::vector<SchemaTable>& ContentTables() {
  static const std::vector<SchemaTable> tables = BuildTables();
  return tables;
}

namespace {

// The table name is the word after " ON ". For "... ON TONE (TRACK_ID, PARENT_ID)", `on` points
// just past " ON ", the next space ends the name, and the result is TONE. For the event script, an
// index is kept only if a table of that name is in ContentTables() and marked inEventDb; a name
// that is not found leaves include false.
void AppendIndexes(std::string& sql, bool eventDbOnly) {
  for (std::string_view index : kIndexes) {
    const size_t on = index.find(" ON ") + 4;
    const std::string_view table = index.substr(on, index.find(' ', on) - on);
    bool include = true;
    if (eventDbOnly) {
      include = false;
      for (const SchemaTable& known : ContentTables()) {
        if (known.name == table) include = known.inEventDb;
      }
    }
    if (!include) continue;
    sql += index;
    sql += ";\n";
  }
}

}  // namespace

// Every table is emitted without event-only columns, followed by all ten indexes.
std::string ContentSchemaSql() {
  std::string sql;
  for (const SchemaTable& table : ContentTables()) AppendCreateTable(sql, table, false);
  AppendIndexes(sql, false);
  return sql;
}

// Tables come before indexes so each CREATE INDEX finds its table. Of the ten indexes, only
// IX_MUBOT_GENRE is left out, since MUBOT is not marked inEventDb.
std::string EventSchemaSql() {
  std::string sql;
  for (const SchemaTable& table : ContentTables()) {
    if (table.inEventDb) AppendCreateTable(sql, table, true);
  }
  AppendIndexes(sql, true);
  sql += "CREATE TABLE IF NOT EXISTS EVENT_INFO (EVENT_KEYSTRING TEXT);\n";
  return sql;
}

}  // namespace content
