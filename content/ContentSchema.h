// Tables and columns of the content database (pattern.dat) and of the event
// database (event.dat) that the program reads. The reader's queries and the
// content builder both take the layout from here, so they cannot drift apart.
//
// Conventions: ID columns are integers written as decimal text wherever the
// song and the UI carry them; KOR/ENG/JPN hold display names per language;
// SORTNUM orders lists ascending; ISVISIBLE = 1 offers an entry in lists;
// ISHIT is a one-digit mark; CREATETIME (CDATE for remakes) is a date text
// JULIANDAY understands; TEMPOID (TEMPO_ID in TRACK_DRUM) is 1..4.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace content {

struct SchemaColumn {
  std::string_view name;
  std::string_view type;  // SQLite column type: INTEGER, TEXT or REAL
};

struct SchemaTable {
  std::string_view name;
  std::vector<SchemaColumn> columns;
  bool inEventDb;                            // event.dat repeats this table
  std::vector<SchemaColumn> eventOnlyColumns;  // appended in event.dat only
};

// Every table the program reads, in a stable order.
const std::vector<SchemaTable>& ContentTables();

// The full CREATE TABLE / CREATE INDEX script of pattern.dat.
std::string ContentSchemaSql();
// The script of event.dat: the repeated tables (same columns, so that
// "SELECT *" UNIONs line up) plus EVENT_INFO.
std::string EventSchemaSql();

// The block table of a track family (SONGPARAMS, SONGPARAMD, ...).
inline constexpr std::string_view kBlockTables[] = {"SONGPARAMS", "SONGPARAMD", "SONGPARAMV", "SONGPARAMR",
                                                     "SONGPARAMF"};

}  // namespace content
