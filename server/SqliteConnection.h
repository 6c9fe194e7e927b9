// SqlConnection over one SQLite file, serialised by a mutex (WAL journal,
// 5 s busy time-out: a locked database throws after that).
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "server/SqlConnection.h"

namespace server {

class SqliteConnection : public SqlConnection {
 public:
  // Opens (creating when missing). Throws DatabaseError.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }
  void ExecuteScript(const std::string& sql) override;
  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override;
  int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override;

 private:
  std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params, int64_t* changes);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace server
