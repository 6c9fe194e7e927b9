/*
 * Implements the SQL connection over one SQLite handle. The constructor opens and configures the
 * handle. ExecuteScript, Query and Execute all lock one mutex, so calls from several threads run
 * one at a time. Query and Execute share Run, which prepares the statement, binds parameters in
 * order, steps every row and returns each column as raw bytes; Execute also reads the change
 * count. Errors become DatabaseError carrying the SQLite result code, which IsUnavailable sorts
 * into retryable or not.
 */
#include "server/SqliteConnection.h"

#include <memory>

#include "platform/Text.h"

namespace server {

namespace {

// Uses the connection's latest message when a handle exists, else SQLite's generic text for the
// code.
[[noreturn]] void Throw(sqlite3* db, int code, const std::string& context) {
  throw DatabaseError(code, context + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

// Deleter that finalizes each prepared statement on every exit path, including the throws after
// prepare.
struct StatementCloser {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

}  // namespace

// NULL reads as an empty string.
std::string SqlRow::Text(size_t column) const { return columns.at(column).value_or(std::string()); }

// NULL, or text that ParseDecimal rejects, yields 0, so 0 and missing look alike here; check
// IsNull first where that matters.
int64_t SqlRow::Int(size_t column) const {
  const auto value = platform::ParseDecimal(Text(column));
  return value ? *value : 0;
}

// PostgreSQL codes start at kSqlConnectionLost, and of those only a lost connection counts, not
// kSqlServerError. SQLite codes are masked to their primary code; for example, the extended I/O
// code 266 & 0xff = 10, which is SQLITE_IOERR.
bool IsUnavailable(const DatabaseError& error) {
  if (error.code() >= kSqlConnectionLost) return error.code() == kSqlConnectionLost;
  switch (error.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

SqliteConnection::SqliteConnection(const std::string& path) {
  // FULLMUTEX lets SQLite itself guard the handle across threads, in addition to the class mutex.
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  // SQLite can return a handle even when opening fails, so it is closed here. The message is built
  // first because it reads from that handle.
  if (rc != SQLITE_OK) {
    const std::string message = "open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(rc, message);
  }
  // Keeps result codes primary; IsUnavailable masks anyway, so extended codes would also classify.
  sqlite3_extended_result_codes(db_, 0);
  // Waits up to 5000 ms for a lock held by another connection before a call fails with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
  // WAL lets readers continue while one writer works. Foreign key enforcement is a per-connection
  // setting in SQLite, so it is switched on at each open.
  ExecuteScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

void SqliteConnection::ExecuteScript(const std::string& sql) {
  std::lock_guard lock(mutex_);
  // sqlite3_exec allocates the message, so it is copied into a std::string before sqlite3_free.
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw DatabaseError(rc, message);
  }
}

std::vector<SqlRow> SqliteConnection::Query(const std::string& sql, const std::vector<SqlValue>& params) {
  return Run(sql, params, nullptr);
}

int64_t SqliteConnection::Execute(const std::string& sql, const std::vector<SqlValue>& params) {
  int64_t changes = 0;
  Run(sql, params, &changes);
  return changes;
}

// The mutex is held for the whole statement, so the sqlite3_changes value read at the end belongs
// to this statement and not to another thread's.
std::vector<SqlRow> SqliteConnection::Run(const std::string& sql, const std::vector<SqlValue>& params,
                                          int64_t* changes) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* raw = nullptr;
  // Only the first statement in sql is compiled; any text after it is ignored, so multi-statement
  // schema goes through ExecuteScript.
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr);
  if (rc != SQLITE_OK) Throw(db_, rc, "prepare");
  std::unique_ptr<sqlite3_stmt, StatementCloser> stmt(raw);
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite parameter indexes are 1-based: params[0] binds the first parameter, $1.
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = params[i];
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(raw, index);
    } else if (const auto* number = std::get_if<int64_t>(&value)) {
      rc = sqlite3_bind_int64(raw, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so bound values need not outlive this call.
      rc = sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
      const auto& blob = std::get<SqlBlob>(value).bytes;
      rc = sqlite3_bind_blob(raw, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) Throw(db_, rc, "bind");
  }
  std::vector<SqlRow> rows;
  while (true) {
    rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) Throw(db_, rc, "step");
    SqlRow row;
    const int count = sqlite3_column_count(raw);
    for (int c = 0; c < count; ++c) {
      // NULL becomes nullopt. Every other type is read as a blob, so text and blobs come back byte
      // for byte and numbers come back in SQLite's text form.
      if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
        row.columns.emplace_back(std::nullopt);
        continue;
      }
      const void* data = sqlite3_column_blob(raw, c);
      const int size = sqlite3_column_bytes(raw, c);
      // A zero-length value gives a null pointer, hence the empty-string case.
      row.columns.emplace_back(data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                                    : std::string());
    }
    rows.push_back(std::move(row));
  }
  // Filled only for Execute; Query passes no counter.
  if (changes) *changes = sqlite3_changes(db_);
  return rows;
}

}  // namespace server
