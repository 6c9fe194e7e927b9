/*
 * Builds the SQL behind the block look-ups of sound resolution and runs it on the connection of a
 * CatalogQueries. Each query method first turns its text arguments into numeric ids with ParseCell
 * or ParseCatalogId. If any of them fails to parse, the method returns an empty result without
 * running a query. Otherwise the ids are bound as :track, :tone, :chord and :block. The block
 * table comes from BlockTableOf(track), and CellBlockList produces the list text that
 * FindBlockTiming later scans for one block's timing.
 */
#include "content/BlockQueries.h"

#include <array>
#include <optional>

#include "content/ContentDb.h"
#include "content/ContentQuery.h"
#include "content/SoundNames.h"
#include "platform/Text.h"

namespace content {
namespace {

// The key of a block row. A REF_ID of 0 means the row is its own key, so ID is used; otherwise
// REF_ID names the shared key. E.g. ID 40 with REF_ID 12 gives 12, and ID 40 with REF_ID 0 gives
// 40.
constexpr const char* kKeyColumn = "CASE WHEN REF_ID = 0 THEN ID ELSE REF_ID END";

// An empty text and "0" both mean no block is set; EquivalentBlock checks this to return before
// any parsing or query.
bool IsOff(std::string_view block) { return block.empty() || block == "0"; }

// Track, tone (or variation), normalised chord and one more id, all checked.
struct CellIds {
  long long track = 0;
  long long tone = 0;
  long long chord = 0;
  long long block = 0;
};

// The chord is normalised for the track before parsing, so the bound chord id is the normalised
// one. Returns nullopt when any of the four texts is not an id. The block defaults to "0" for
// queries that never bind it, so that it always parses.
std::optional<CellIds> ParseCell(std::string_view track, std::string_view tone, std::string_view chord,
                                 std::string_view block = "0") {
  const std::string normalized = NormalizeChord(track, chord);
  const auto t = ParseCatalogId(track);
  const auto p = ParseCatalogId(tone);
  const auto c = ParseCatalogId(normalized);
  const auto b = ParseCatalogId(block);
  if (!t || !p || !c || !b) return std::nullopt;
  return CellIds{*t, *p, *c, *b};
}

// The same four bindings serve every cell query, whether or not its SQL names :block.
SqlParams CellParams(const CellIds& ids) {
  return {{":track", ids.track}, {":tone", ids.tone}, {":chord", ids.chord}, {":block", ids.block}};
}

}  // namespace

// E.g. preplay "2" with a 2000 ms bar gives 2 * 2000 / 4 = 1000 ms. The product is formed in long
// long before the division, and the cast truncates the quotient.
int BlockTiming::PickupMs(int barLengthMs) const {
  const long long pickup = platform::ParseLeadingInt(preplay);
  return static_cast<int>(pickup * barLengthMs / 4);
}

// Parses the list text into rows and scans them with the overload below.
BlockTiming FindBlockTiming(std::string_view cellList, std::string_view block) {
  return FindBlockTiming(ParseListText(cellList), block);
}

// Takes the first row whose ID or REF_ID column equals the block, so a block asked for by its key
// also matches a row that shares that key. Rows too short to hold the REF_ID column are skipped
// before any column is read. With no match, found stays false and every text stays empty.
BlockTiming FindBlockTiming(const std::vector<ListRow>& cellRows, std::string_view block) {
  BlockTiming timing;
  for (const ListRow& row : cellRows) {
    if (row.size() <= kCellRefId) continue;
    if (row[kCellId] != block && row[kCellRefId] != block) continue;
    timing.found = true;
    timing.time = row[kCellTime];
    timing.preplay = row[kCellPreplay];
    timing.volume = row[kCellVolume];
    timing.pan = row[kCellPan];
    break;
  }
  return timing;
}

BlockQueries::BlockQueries(const CatalogQueries& context) : mContext(context) {}

// The selected columns follow the kCell* positions: positions 2, 5 and 7 are constants, the name
// comes from the display language column, and the flag from NewFlagSql. Under the event rule,
// event rows join by UNION under their ENG name. The combined rows are then sorted by SORTNUM.
std::string BlockQueries::CellBlockList(std::string_view track, std::string_view tone,
                                        std::string_view chord) const {
  const auto ids = ParseCell(track, tone, chord);
  if (!ids) return {};
  const std::string table(BlockTableOf(track).table);
  const auto select = [&](const std::string& name, const std::string& from) {
    return "SELECT TIME, PREPLAY, 1000, VOLUME, PAN, 'OFF', " + name + ", 0, ID, REF_ID, " + NewFlagSql() +
           ", SORTNUM FROM " + from + " WHERE TRACK_ID = :track AND PARENT_ID = :tone AND CHORD_ID = :chord";
  };
  std::string sql = select(LanguageColumn(), table);
  if (mContext.EventRuleApplies()) sql += " UNION " + select("ENG", "eventDB." + table);
  SqlParams params = CellParams(*ids);
  // NewFlagSql compares CREATETIME with :now, so the context's clock is bound as well.
  params.push_back({":now", mContext.Now()});
  return RunListQuery(mContext.Db(), sql + " ORDER BY SORTNUM", params);
}

// Matches the block by its own ID only, not by REF_ID, and returns it mapped to its key through
// kKeyColumn.
std::string BlockQueries::BlockKey(std::string_view track, std::string_view tone, std::string_view chord,
                                   std::string_view block) const {
  const auto ids = ParseCell(track, tone, chord, block);
  if (!ids) return {};
  return RunFirstValueQuery(mContext.Db(),
                            std::string("SELECT ") + kKeyColumn + " FROM " + std::string(BlockTableOf(track).table) +
                                " WHERE TRACK_ID = :track AND PARENT_ID = :tone AND CHORD_ID = :chord AND ID = :block",
                            CellParams(*ids));
}

// Only the lowest-SORTNUM row is taken, and its key rather than its ID is returned.
std::string BlockQueries::FirstBlock(std::string_view track, std::string_view tone, std::string_view chord) const {
  const auto ids = ParseCell(track, tone, chord);
  if (!ids) return {};
  return RunFirstValueQuery(mContext.Db(),
                            std::string("SELECT ") + kKeyColumn + " FROM " + std::string(BlockTableOf(track).table) +
                                " WHERE TRACK_ID = :track AND PARENT_ID = :tone AND CHORD_ID = :chord"
                                " ORDER BY SORTNUM LIMIT 1",
                            CellParams(*ids));
}

// The inner SELECT picks the lowest-SORTNUM tone under the variation, which ParseCell binds as
// :tone. The outer SELECT picks that tone's lowest-SORTNUM block in the chord. Only the main TONE
// table is searched.
std::string BlockQueries::FirstBlockOfVariation(std::string_view track, std::string_view variation,
                                                std::string_view chord) const {
  const auto ids = ParseCell(track, variation, chord);
  if (!ids) return {};
  return RunFirstValueQuery(
      mContext.Db(),
      std::string("SELECT ") + kKeyColumn + " FROM " + std::string(BlockTableOf(track).table) +
          " WHERE TRACK_ID = :track AND PARENT_ID = (SELECT ID FROM TONE WHERE TRACK_ID = :track"
          " AND PARENT_ID = :tone ORDER BY SORTNUM LIMIT 1) AND CHORD_ID = :chord ORDER BY SORTNUM LIMIT 1",
      CellParams(*ids));
}

std::string BlockQueries::EquivalentBlock(std::string_view track, std::string_view tone, std::string_view chord,
                                          std::string_view oldBlock) const {
  if (IsOff(oldBlock)) return {};
  const auto ids = ParseCell(track, tone, chord, oldBlock);
  if (!ids) return {};
  const std::string table(BlockTableOf(track).table);
  const std::string context = " WHERE TRACK_ID = :track AND PARENT_ID = :tone AND CHORD_ID = :chord";
  // Drum blocks keep their name (a fill stays a fill); other blocks keep
  // their place in the list.
  const std::string match = track == "9"
                                ? " AND ENG = (SELECT ENG FROM " + table + " WHERE TRACK_ID = :track AND ID = :block)"
                                : " AND SORTNUM = (SELECT SORTNUM FROM " + table +
                                      " WHERE TRACK_ID = :track AND ID = :block)";
  // One statement covers both cases. When no row of the new context matches the old block's name
  // or SORTNUM, the CASE falls back to the context's first block. Otherwise it returns the first
  // matching key. E.g. an old SORTNUM of 3 in a new context holding only SORTNUMs 1 and 2 yields
  // the block with SORTNUM 1. The old block itself is looked up by track and ID only.
  const std::string sql = "SELECT CASE WHEN (SELECT COUNT(ID) FROM " + table + context + match +
                          " ORDER BY SORTNUM) == 0 THEN (SELECT " + kKeyColumn + " FROM " + table + context +
                          " ORDER BY SORTNUM LIMIT 1) ELSE (SELECT " + kKeyColumn + " FROM " + table + context +
                          match + " ORDER BY SORTNUM) END";
  return RunFirstValueQuery(mContext.Db(), sql, CellParams(*ids));
}

// Compares the block with each row's key (REF_ID when set, else ID), so a key shared by several
// rows is found through any of them. The chord plays no part in the condition.
bool BlockQueries::BlockExists(std::string_view track, std::string_view tone, std::string_view block) const {
  const auto t = ParseCatalogId(track);
  const auto p = ParseCatalogId(tone);
  const auto b = ParseCatalogId(block);
  if (!t || !p || !b) return false;
  return RunHasRowQuery(mContext.Db(),
                        "SELECT ID FROM " + std::string(BlockTableOf(track).table) +
                            " WHERE TRACK_ID = :track AND PARENT_ID = :tone"
                            " AND CASE WHEN REF_ID = 0 THEN ID = :block ELSE REF_ID = :block END",
                        {{":track", *t}, {":tone", *p}, {":block", *b}});
}

// Looks the block up by track and ID only and reads just the first row. An id that does not parse,
// or a missing row, leaves both texts empty.
BlockQueries::PreRoll BlockQueries::PreRollTimes(std::string_view track, std::string_view block) const {
  const auto t = ParseCatalogId(track);
  const auto b = ParseCatalogId(block);
  if (!t || !b) return {};
  const std::vector<ListRow> rows =
      RunRowsQuery(mContext.Db(),
                   "SELECT PRESTARTTIME, PREENDTIME FROM " + std::string(BlockTableOf(track).table) +
                       " WHERE TRACK_ID = :track AND ID = :block",
                   {{":track", *t}, {":block", *b}});
  if (rows.empty()) return {};
  return {rows[0][0], rows[0][1]};
}

// The chord is normalised as for track 1 and searched among the track 1 rows of SONGPARAMS; the
// first matching ID is returned.
std::string BlockQueries::ChordProbe(std::string_view chord) const {
  const auto c = ParseCatalogId(NormalizeChord("1", chord));
  if (!c) return {};
  return RunFirstValueQuery(mContext.Db(), "SELECT ID FROM SONGPARAMS WHERE CHORD_ID = :chord AND TRACK_ID = 1 LIMIT 1",
                            {{":chord", *c}});
}

// Both parts of the query select the display language column. When the event rule applies, the
// event table's rows are added by UNION. The first returned row supplies the name and length, and
// found is true whenever any row comes back.
BlockQueries::EffectInfo BlockQueries::EffectBlockInfo(std::string_view block) const {
  const auto b = ParseCatalogId(block);
  if (!b) return {};
  const std::string select = std::string("SELECT ") + LanguageColumn() + ", SONGTIME FROM ";
  std::string sql = select + "EFFECTBLOCK WHERE ID = :block";
  if (mContext.EventRuleApplies()) sql += " UNION " + select + "eventDB.EFFECTBLOCK WHERE ID = :block";
  const std::vector<ListRow> rows = RunRowsQuery(mContext.Db(), sql, {{":block", *b}});
  if (rows.empty()) return {};
  return {true, rows[0][0], rows[0][1]};
}

}  // namespace content
