/*
 * Writes one table map into a new SQLite file through BuildDatabaseFile. The callback creates the
 * content or event schema and then inserts every row inside one transaction. Each table's allowed
 * columns come from the shared schema list, and every cell name is checked against them before its
 * row is inserted. INSERT statements are cached by their text, so rows with the same column list
 * reuse one prepared statement. Any failure stops the build and returns false, with a message in
 * *error when it is non-null.
 */
#include "contentgen/PackDatabaseWriter.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>

#include "content/ContentSchema.h"
#include "contentgen/DatabaseFileBuilder.h"

namespace contentgen {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = std::string("SQLite: ") + (message ? message : "error");
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Returns the union of the column names of every schema table named table, adding the event-only
// columns for the event database. An empty result means the name matched no table.
std::set<std::string> SchemaColumns(std::string_view table, DatabaseKind kind) {
  std::set<std::string> columns;
  // The event database's own key table sits outside the shared table list.
  if (kind == DatabaseKind::Event && table == "EVENT_INFO") return {"EVENT_KEYSTRING"};
  for (const auto& t : content::ContentTables()) {
    if (t.name != table) continue;
    for (const auto& c : t.columns) columns.insert(std::string(c.name));
    if (kind == DatabaseKind::Event) {
      for (const auto& c : t.eventOnlyColumns) columns.insert(std::string(c.name));
    }
  }
  return columns;
}

// Prepared INSERT statements by their SQL text (the rows of a table share
// their column list, so a table needs one or two).
using StatementCache = std::map<std::string, Statement>;

// Builds the INSERT text from the row's own column order and uses it as the cache key. For
// example, columns ID and KOR give "INSERT INTO T (ID, KOR) VALUES (?, ?)".
bool InsertRow(sqlite3* db, StatementCache& cache, const std::string& table, const TableRow& row,
               std::string* error) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string values;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) {
      sql += ", ";
      values += ", ";
    }
    sql += row[i].first;
    values += "?";
  }
  sql += ") VALUES (" + values + ")";
  auto found = cache.find(sql);
  if (found == cache.end()) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
      if (error) *error = "SQLite: " + std::string(sqlite3_errmsg(db)) + " in " + sql;
      return false;
    }
    found = cache.emplace(sql, Statement(prepared, sqlite3_finalize)).first;
  }
  sqlite3_stmt* raw = found->second.get();
  // A cached statement still holds the previous row's execution state and values, so it is reset
  // and its bindings cleared before this row is bound.
  sqlite3_reset(raw);
  sqlite3_clear_bindings(raw);
  for (size_t i = 0; i < row.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const CellValue& v = row[i].second;
    if (const auto* n = std::get_if<long long>(&v)) {
      sqlite3_bind_int64(raw, index, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      sqlite3_bind_double(raw, index, *d);
    } else {
      const std::string& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite copy the text during the bind.
      sqlite3_bind_text(raw, index, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
  }
  if (sqlite3_step(raw) != SQLITE_DONE) {
    if (error) *error = "SQLite: " + std::string(sqlite3_errmsg(db)) + " in " + table;
    return false;
  }
  return true;
}

}  // namespace

bool WritePackDatabase(const TableRows& rows, DatabaseKind kind, const std::filesystem::path& path,
                       std::string* error) {
  // The statement cache lives inside the callback, so every prepared statement is finalized when
  // the callback returns, whether it succeeded or failed.
  return BuildDatabaseFile(path, [&](sqlite3* raw) {
    const std::string schema =
        kind == DatabaseKind::Content ? content::ContentSchemaSql() : content::EventSchemaSql();
    StatementCache cache;
    // Journaling and syncing are switched off, and all inserts share one BEGIN/COMMIT, so rows are
    // not synced to disk one by one.
    if (!Exec(raw, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error) || !Exec(raw, schema, error) ||
        !Exec(raw, "BEGIN", error)) {
      return false;
    }
    for (const auto& [table, tableRows] : rows) {
      const std::set<std::string> columns = SchemaColumns(table, kind);
      if (columns.empty()) {
        if (error) *error = "table not in the schema: " + table;
        return false;
      }
      for (const TableRow& row : tableRows) {
        for (const auto& cell : row) {
          if (!columns.count(cell.first)) {
            if (error) *error = "column not in the schema: " + table + "." + cell.first;
            return false;
          }
        }
        if (!InsertRow(raw, cache, table, row, error)) return false;
      }
    }
    // Any early false return above skips this COMMIT.
    return Exec(raw, "COMMIT", error);
  }, error);
}

}  // namespace contentgen
