// SqlConnection over a PostgreSQL server (libpq), for operators who run
// several service processes on one database. A small pool of connections
// serves the worker threads; a connection found broken is reset before its
// next use, and the failing call throws kSqlConnectionLost (answered 503).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/SqlConnection.h"

struct pg_conn;

namespace server {

class PostgresConnection : public SqlConnection {
 public:
  // Connects once to check the URL ("postgresql://user@host:port/db").
  // Throws DatabaseError.
  PostgresConnection(const std::string& url, size_t poolSize);
  ~PostgresConnection() override;
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  SqlDialect dialect() const override { return SqlDialect::Postgres; }
  void ExecuteScript(const std::string& sql) override;
  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override;
  int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override;

 private:
  class Lease;
  pg_conn* Acquire();
  void Release(pg_conn* connection);
  std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params, int64_t* changes);

  std::string url_;
  size_t poolSize_;
  size_t opened_ = 0;
  std::vector<pg_conn*> idle_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace server
