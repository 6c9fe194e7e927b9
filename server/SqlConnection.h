// The small SQL surface the account storage needs, so that one set of
// statements runs on SQLite (one file in the data folder) and on PostgreSQL
// (several service processes sharing one database).
//
// Statements number their parameters $1, $2, ... in order of first use
// (SQLite binds "$N" names by first appearance, PostgreSQL by number).
// Values go only through parameters. Failures throw DatabaseError; a
// database that is locked, gone or unreachable is `unavailable()`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/Database.h"

namespace server {

struct SqlBlob {
  std::string bytes;
};
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string, SqlBlob>;

// Columns as text (blobs as their raw bytes); nullopt for NULL.
struct SqlRow {
  std::vector<std::optional<std::string>> columns;
  std::string Text(size_t column) const;
  int64_t Int(size_t column) const;
  bool IsNull(size_t column) const { return !columns.at(column).has_value(); }
};

enum class SqlDialect { Sqlite, Postgres };

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlDialect dialect() const = 0;
  // Several statements without parameters (schema).
  virtual void ExecuteScript(const std::string& sql) = 0;
  // Rows of a query (or of an INSERT/UPDATE ... RETURNING).
  virtual std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) = 0;
  // Rows changed by a statement.
  virtual int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) = 0;
};

// True for DatabaseError codes that mean "try again later" rather than a
// fault in the request: busy, locked, I/O, gone, unreachable.
bool IsUnavailable(const DatabaseError& error);

// Codes used by the PostgreSQL back end (outside SQLite's range).
inline constexpr int kSqlConnectionLost = 10001;
inline constexpr int kSqlServerError = 10002;

}  // namespace server
