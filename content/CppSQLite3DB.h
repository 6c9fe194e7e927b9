// The connection to a content database file (pattern.dat, event.dat).
//
// The program never writes these files, so they are opened read-only. Every
// failure throws CppSQLite3Exception. Statements run through execQuery with
// parameters are prepared once per SQL text and reused; ids always travel as
// bound parameters, never inside the SQL text.
//
// Threads: one connection is shared by the UI thread and the workers that
// resolve sounds. Hold lock() for the whole life of a query (prepare, bind,
// step, read, finalize); content::ContentQuery does that for callers.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "content/CppSQLite3Exception.h"
#include "content/CppSQLite3Query.h"

// A named parameter (":track") and its value; integers bind as SQLite
// integers, exactly as a decimal literal would compare.
struct SqlParam {
  const char* name;
  std::variant<long long, std::string> value;
};
using SqlParams = std::vector<SqlParam>;

class CppSQLite3DB {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 60000;

  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  // Closes the connection.
  virtual ~CppSQLite3DB();

  // Opens an existing file read-only and sets the busy time-out.
  void open(const std::string& path);
  void close();
  bool isOpen() const { return mDb != nullptr; }
  void setBusyTimeout(int milliseconds);
  int busyTimeout() const { return mBusyTimeoutMs; }

  // One-off query: prepared, stepped to the first row, finalised at its end.
  CppSQLite3Query execQuery(const std::string& sql);
  // Cached query: the statement for `sql` is prepared on first use and
  // reused; `params` are bound by name. A cached statement already in use
  // (a nested query of the same text) falls back to a one-off statement.
  CppSQLite3Query execQuery(const std::string& sql, const SqlParams& params);
  // Runs a statement without rows (ATTACH), with bound parameters.
  void execDML(const std::string& sql, const SqlParams& params = {});

  std::recursive_mutex& lock() { return mLock; }

  // Whether event.dat is attached as eventDB.
  bool isEventAttached() const { return mEventAttached.load(); }
  void setEventAttached(bool attached) { mEventAttached.store(attached); }

  // How many statements were prepared so far (cache effectiveness).
  size_t preparedStatementCount() const { return mPreparedCount; }

  // Called by CppSQLite3Query when it is done with a cached statement.
  void returnCachedStatement(sqlite3_stmt* statement) noexcept;

 private:
  struct CachedStatement {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };

  void checkDb() const;
  sqlite3_stmt* prepare(const std::string& sql);
  void bind(sqlite3_stmt* statement, const SqlParams& params);
  CppSQLite3Query stepFirst(sqlite3_stmt* statement, bool ownsStatement);
  void clearCache() noexcept;

  sqlite3* mDb = nullptr;
  int mBusyTimeoutMs = kDefaultBusyTimeoutMs;
  std::atomic<bool> mEventAttached{false};
  std::recursive_mutex mLock;
  std::unordered_map<std::string, CachedStatement> mCache;
  std::unordered_map<sqlite3_stmt*, CachedStatement*> mCacheByStatement;
  size_t mPreparedCount = 0;
};
