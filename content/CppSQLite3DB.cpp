#include "content/CppSQLite3DB.h"

#include <utility>

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const std::string& path) {
  close();
  // Read-only: a missing file is an error instead of a new empty database
  // appearing in the install folder.
  const int rc = sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    const std::string detail = mDb ? sqlite3_errmsg(mDb) : "cannot open database";
    sqlite3_close(mDb);
    mDb = nullptr;
    throw CppSQLite3Exception(rc, detail + " (" + path + ")");
  }
  setBusyTimeout(mBusyTimeoutMs);
  // Nothing writes the content files while the program runs, so the
  // connection keeps its shared lock and page cache instead of taking the
  // lock and re-checking the file for every statement.
  char* error = nullptr;
  sqlite3_exec(mDb, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, &error);
  sqlite3_free(error);
}

void CppSQLite3DB::close() {
  std::lock_guard guard(mLock);
  clearCache();
  if (mDb) {
    // close_v2: a statement still held by a query keeps the connection
    // alive until that query ends.
    sqlite3_close_v2(mDb);
    mDb = nullptr;
  }
  mEventAttached = false;
}

void CppSQLite3DB::clearCache() noexcept {
  // A statement still held by a query is finalised when that query returns it.
  for (auto& [sql, cached] : mCache) {
    if (!cached.inUse) sqlite3_finalize(cached.statement);
  }
  mCache.clear();
  mCacheByStatement.clear();
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  mBusyTimeoutMs = milliseconds;
  if (mDb) sqlite3_busy_timeout(mDb, milliseconds);
}

void CppSQLite3DB::checkDb() const {
  if (!mDb) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

sqlite3_stmt* CppSQLite3DB::prepare(const std::string& sql) {
  checkDb();
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(mDb, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(mDb));
  ++mPreparedCount;
  return statement;
}

void CppSQLite3DB::bind(sqlite3_stmt* statement, const SqlParams& params) {
  for (const SqlParam& param : params) {
    const int index = sqlite3_bind_parameter_index(statement, param.name);
    if (index == 0) continue;  // this variant of the query does not use it
    int rc = SQLITE_OK;
    if (const long long* number = std::get_if<long long>(&param.value)) {
      rc = sqlite3_bind_int64(statement, index, *number);
    } else {
      const std::string& text = std::get<std::string>(param.value);
      rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(mDb));
  }
}

CppSQLite3Query CppSQLite3DB::stepFirst(sqlite3_stmt* statement, bool ownsStatement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    return CppSQLite3Query(mDb, statement, rc == SQLITE_DONE, ownsStatement, this);
  }
  const std::string detail = sqlite3_errmsg(mDb);
  // Hand the statement to a query only to finalise or return it.
  { CppSQLite3Query failed(mDb, statement, true, ownsStatement, this); }
  throw CppSQLite3Exception(rc, detail);
}

CppSQLite3Query CppSQLite3DB::execQuery(const std::string& sql) {
  std::lock_guard guard(mLock);
  sqlite3_stmt* statement = prepare(sql);
  return stepFirst(statement, true);
}

CppSQLite3Query CppSQLite3DB::execQuery(const std::string& sql, const SqlParams& params) {
  std::lock_guard guard(mLock);
  checkDb();
  auto found = mCache.find(sql);
  if (found == mCache.end()) {
    sqlite3_stmt* statement = prepare(sql);
    found = mCache.emplace(sql, CachedStatement{statement, false}).first;
    mCacheByStatement[statement] = &found->second;
  }
  CachedStatement& cached = found->second;
  if (cached.inUse) {
    sqlite3_stmt* statement = prepare(sql);
    try {
      bind(statement, params);
    } catch (...) {
      sqlite3_finalize(statement);
      throw;
    }
    return stepFirst(statement, true);
  }
  cached.inUse = true;
  try {
    bind(cached.statement, params);
  } catch (...) {
    returnCachedStatement(cached.statement);
    throw;
  }
  return stepFirst(cached.statement, false);
}

void CppSQLite3DB::returnCachedStatement(sqlite3_stmt* statement) noexcept {
  std::lock_guard guard(mLock);
  const auto found = mCacheByStatement.find(statement);
  if (found == mCacheByStatement.end()) {
    sqlite3_finalize(statement);  // the cache was cleared meanwhile
    return;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  found->second->inUse = false;
}

void CppSQLite3DB::execDML(const std::string& sql, const SqlParams& params) {
  std::lock_guard guard(mLock);
  sqlite3_stmt* statement = prepare(sql);
  try {
    bind(statement, params);
  } catch (...) {
    sqlite3_finalize(statement);
    throw;
  }
  CppSQLite3Query query = stepFirst(statement, true);
  query.finalize();
}
