// A small SQLite connection for the service's own storage (--data folder).
// The only part of the service that throws: DatabaseError carries SQLite's
// code and text. Every value reaches SQL as a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Statement;

// One connection, serialised (SQLITE_OPEN_FULLMUTEX); callers that need
// several statements to act as one take Lock().
class Database {
 public:
  enum class Mode { ReadWriteCreate, ReadOnly };

  Database(const std::string& path, Mode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Execute(const std::string& sql);
  Statement Prepare(const std::string& sql);
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

class Statement {
 public:
  Statement(Database& db, const std::string& sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters are numbered from 1.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, int64_t value);
  // True while a row is available.
  bool Step();
  std::string ColumnText(int column) const;
  int64_t ColumnInt(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace server
