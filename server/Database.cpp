/*
 * Wraps the SQLite C API: Database owns one connection opened in serialized mode, Prepare builds
 * Statements on it, and Statements bind 1-based parameters, step through rows and read columns.
 * Any SQLite failure becomes a DatabaseError carrying SQLite's code and message.
 */
#include "server/Database.h"

namespace server {

namespace {

// Uses the connection's latest message when there is a handle, and otherwise the generic text for
// the code.
[[noreturn]] void Throw(sqlite3* db, int code, const std::string& context) {
  throw DatabaseError(code, context + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

}  // namespace

Database::Database(const std::string& path, Mode mode) {
  const int flags = SQLITE_OPEN_FULLMUTEX |
                    (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // sqlite3_open_v2 can return a handle even on failure, so the error text is taken from it and
  // then the handle is closed.
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = "open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(rc, message);
  }
  // Waits up to 5000 ms for another connection's lock before a statement reports busy.
  sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() { sqlite3_close(db_); }

void Database::Execute(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // sqlite3_exec allocates the message, so it must be released with sqlite3_free before
    // throwing.
    const std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw DatabaseError(rc, message);
  }
}

Statement Database::Prepare(const std::string& sql) { return Statement(*this, sql); }

Statement::Statement(Database& db, const std::string& sql) : db_(db.handle()) {
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) Throw(db_, rc, "prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Nulling the source leaves only one Statement to finalize the prepared statement.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may go away after Bind
  // returns.
  const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Throw(db_, rc, "bind");
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) Throw(db_, rc, "bind");
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any result other than a row or done, such as busy after the timeout, throws.
  Throw(db_, rc, "step");
}

std::string Statement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Uses the byte count so embedded NUL bytes are kept. A NULL column gives an empty string.
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

int64_t Statement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

}  // namespace server
