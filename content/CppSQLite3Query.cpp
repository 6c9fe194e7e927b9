/*
 * Wraps one stepped statement and decides, when the query ends, whether to finalise the statement
 * or return it to the owning CppSQLite3DB's cache. A move leaves the source without a statement,
 * so only one object releases a given statement. Every reader first checks that a statement is
 * present and that the field index is in range, and throws CppSQLite3Exception otherwise.
 */
#include "content/CppSQLite3Query.h"

#include <sqlite3.h>

#include <utility>

#include "content/CppSQLite3DB.h"
#include "content/CppSQLite3Exception.h"

// The column count is read once here. A null statement gives 0, so every field index is rejected.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement,
                                 CppSQLite3DB* cache)
    : mDb(db),
      mStatement(statement),
      mEof(eof),
      mColumnCount(statement ? sqlite3_column_count(statement) : 0),
      mOwnsStatement(ownsStatement),
      mCache(cache) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : mDb(std::exchange(other.mDb, nullptr)),
      mStatement(std::exchange(other.mStatement, nullptr)),
      mEof(std::exchange(other.mEof, true)),
      mColumnCount(std::exchange(other.mColumnCount, 0)),
      mOwnsStatement(std::exchange(other.mOwnsStatement, true)),
      mCache(std::exchange(other.mCache, nullptr)) {}

// The current statement is released first, so assigning over a live query neither leaks it nor
// leaves a cached statement marked in use.
CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    release();
    mDb = std::exchange(other.mDb, nullptr);
    mStatement = std::exchange(other.mStatement, nullptr);
    mEof = std::exchange(other.mEof, true);
    mColumnCount = std::exchange(other.mColumnCount, 0);
    mOwnsStatement = std::exchange(other.mOwnsStatement, true);
    mCache = std::exchange(other.mCache, nullptr);
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() { release(); }

// A borrowed statement with no cache to return to is finalised instead. Clearing mStatement makes
// a second call, such as the destructor after finalize(), do nothing.
void CppSQLite3Query::release() noexcept {
  if (!mStatement) return;
  if (mOwnsStatement || !mCache) {
    sqlite3_finalize(mStatement);
  } else {
    mCache->returnCachedStatement(mStatement);
  }
  mStatement = nullptr;
}

void CppSQLite3Query::checkStatement() const {
  if (!mStatement) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkField(int field) const {
  checkStatement();
  if (field < 0 || field > mColumnCount - 1) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  }
}

bool CppSQLite3Query::eof() const {
  checkStatement();
  return mEof;
}

// On a step error, the statement is released before the throw, so eof() and the field readers then
// throw "Null Virtual Machine pointer" instead of touching the failed statement.
void CppSQLite3Query::nextRow() {
  checkStatement();
  const int rc = sqlite3_step(mStatement);
  if (rc == SQLITE_DONE) {
    mEof = true;
  } else if (rc != SQLITE_ROW) {
    const std::string detail = sqlite3_errmsg(mDb);
    release();
    throw CppSQLite3Exception(rc, detail);
  }
}

int CppSQLite3Query::numFields() const {
  checkStatement();
  return mColumnCount;
}

const char* CppSQLite3Query::fieldValue(int field) const {
  checkField(field);
  return reinterpret_cast<const char*>(sqlite3_column_text(mStatement, field));
}

bool CppSQLite3Query::fieldIsNull(int field) const {
  checkField(field);
  return sqlite3_column_type(mStatement, field) == SQLITE_NULL;
}

long long CppSQLite3Query::getInt64Field(int field, long long nullValue) const {
  if (fieldIsNull(field)) return nullValue;
  return sqlite3_column_int64(mStatement, field);
}

int CppSQLite3Query::getIntField(int field, int nullValue) const {
  if (fieldIsNull(field)) return nullValue;
  return sqlite3_column_int(mStatement, field);
}

// Only an owned statement's finalise result is checked. A borrowed one is reset and handed back
// through release(), which reports no error.
void CppSQLite3Query::finalize() {
  if (!mStatement) return;
  if (mOwnsStatement || !mCache) {
    const int rc = sqlite3_finalize(mStatement);
    mStatement = nullptr;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(mDb));
  } else {
    release();
  }
}
