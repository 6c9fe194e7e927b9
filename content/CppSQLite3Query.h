// One running query of the content database: a prepared statement stepped
// row by row. Column values are read as UTF-8 text (as stored) or integers.
//
// A query either owns its statement (finalised when the query ends) or
// borrows a cached statement of its CppSQLite3DB (reset, unbound and handed
// back to the cache when the query ends). Not thread-safe: the caller holds
// the database's lock for the whole life of the query.
#pragma once

struct sqlite3;
struct sqlite3_stmt;
class CppSQLite3DB;

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  // ownsStatement false: `cache` gets the statement back in finalize().
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement,
                  CppSQLite3DB* cache = nullptr);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  // Finalises (or returns) the statement; never throws.
  virtual ~CppSQLite3Query();

  bool eof() const;
  // Steps to the next row; the end of the rows sets eof().
  void nextRow();
  int numFields() const;
  // The column's text, or nullptr for NULL.
  const char* fieldValue(int field) const;
  bool fieldIsNull(int field) const;
  long long getInt64Field(int field, long long nullValue = 0) const;
  int getIntField(int field, int nullValue = 0) const;
  // Ends the query; a failing finalise throws with the connection's message.
  void finalize();

 private:
  void checkStatement() const;
  void checkField(int field) const;
  void release() noexcept;

  sqlite3* mDb = nullptr;
  sqlite3_stmt* mStatement = nullptr;
  bool mEof = true;
  int mColumnCount = 0;
  bool mOwnsStatement = true;
  CppSQLite3DB* mCache = nullptr;
};
