/*
 * Runs SQL on PostgreSQL through libpq over a small connection pool. Acquire hands out an idle
 * connection, or opens a new one up to the pool size, and otherwise waits; a Lease gives the
 * connection back on scope exit. Run turns the parameters into libpq's arrays, retries once after
 * a reset when the connection itself failed, and converts the result into rows of optional
 * strings. Errors are thrown as DatabaseError, tagged as a lost connection or a server error.
 */
#include "server/PostgresConnection.h"

#include <libpq-fe.h>

#include <memory>

namespace server {

namespace {

// Compared with PQftype so that bytea columns, which arrive in text form, are unescaped into raw
// bytes.
constexpr Oid kByteaType = 17;

// A failure of the connection rather than of the statement: the link is
// down, libpq failed before the server answered (no SQLSTATE), or the
// server reports a connection exception (class 08) or a shutdown (57P).
bool ConnectionProblem(PGconn* connection, const PGresult* result) {
  if (PQstatus(connection) != CONNECTION_OK) return true;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (!state) return true;
  const std::string code = state;
  return code.starts_with("08") || code.starts_with("57P");
}

[[noreturn]] void ThrowFrom(PGconn* connection, const PGresult* result, const std::string& context) {
  throw DatabaseError(ConnectionProblem(connection, result) ? kSqlConnectionLost : kSqlServerError,
                      context + ": " + PQerrorMessage(connection));
}

PGconn* Connect(const std::string& url) {
  PGconn* connection = PQconnectdb(url.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    const std::string message = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(connection);
    // PQconnectdb returns a connection object even when connecting fails. The message is copied
    // first, then the object is freed.
    PQfinish(connection);
    throw DatabaseError(kSqlConnectionLost, message);
  }
  // Notices (e.g. "relation already exists, skipping") are not errors.
  PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
  return connection;
}

struct ResultCloser {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

}  // namespace

class PostgresConnection::Lease {
 public:
  // Acquire runs in the member initialiser, so a Lease whose construction throws never calls
  // Release.
  explicit Lease(PostgresConnection& pool) : pool_(pool), connection_(pool.Acquire()) {}
  ~Lease() { pool_.Release(connection_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  PGconn* get() const { return connection_; }

 private:
  PostgresConnection& pool_;
  PGconn* connection_;
};

PostgresConnection::PostgresConnection(const std::string& url, size_t poolSize)
    : url_(url), poolSize_(poolSize == 0 ? 1 : poolSize) {
  // A pool size of 0 becomes 1. Opening one connection here makes a bad URL or an unreachable
  // server throw from the constructor.
  idle_.push_back(Connect(url_));
  opened_ = 1;
}

PostgresConnection::~PostgresConnection() {
  for (PGconn* connection : idle_) PQfinish(connection);
}

PGconn* PostgresConnection::Acquire() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!idle_.empty()) {
      PGconn* connection = idle_.back();
      idle_.pop_back();
      lock.unlock();
      // A broken idle connection is reset outside the lock. If the reset also fails, the
      // connection is still returned, and a statement run on it fails as a lost connection.
      if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
      return connection;
    }
    if (opened_ < poolSize_) {
      // The slot is counted before unlocking so that concurrent callers cannot open more than
      // poolSize_ connections. A failed connect gives the slot back.
      ++opened_;
      lock.unlock();
      try {
        return Connect(url_);
      } catch (...) {
        std::lock_guard relock(mutex_);
        --opened_;
        throw;
      }
    }
    // Waits for Release to return a connection. The loop rechecks because another waiter may take
    // it first.
    available_.wait(lock);
  }
}

void PostgresConnection::Release(PGconn* connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(connection);
  }
  available_.notify_one();
}

void PostgresConnection::ExecuteScript(const std::string& sql) {
  Lease lease(*this);
  // PQexec accepts several semicolon-separated statements, as a script needs. Unlike Run, it makes
  // no retry.
  Result result(PQexec(lease.get(), sql.c_str()));
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFrom(lease.get(), result.get(), "script");
}

std::vector<SqlRow> PostgresConnection::Query(const std::string& sql, const std::vector<SqlValue>& params) {
  return Run(sql, params, nullptr);
}

int64_t PostgresConnection::Execute(const std::string& sql, const std::vector<SqlValue>& params) {
  int64_t changes = 0;
  Run(sql, params, &changes);
  return changes;
}

std::vector<SqlRow> PostgresConnection::Run(const std::string& sql, const std::vector<SqlValue>& params,
                                            int64_t* changes) {
  // texts owns each parameter's bytes, so the pointers in values stay valid until PQexecParams
  // runs. A null parameter keeps a null pointer, which libpq sends as SQL NULL.
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  std::vector<int> lengths(params.size(), 0);
  std::vector<int> formats(params.size(), 0);
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlValue& value = params[i];
    if (std::holds_alternative<std::nullptr_t>(value)) continue;
    if (const auto* number = std::get_if<int64_t>(&value)) {
      texts[i] = std::to_string(*number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      texts[i] = *text;
    } else {
      texts[i] = std::get<SqlBlob>(value).bytes;
      // Blobs go in binary format so their bytes need no escaping. Numbers and text go as text,
      // e.g. 42 as "42".
      formats[i] = 1;
    }
    values[i] = texts[i].data();
    lengths[i] = static_cast<int>(texts[i].size());
  }
  Lease lease(*this);
  auto execute = [&] {
    // Result format 0 asks for every column as text, which is why bytea columns need unescaping
    // below.
    return Result(PQexecParams(lease.get(), sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0));
  };
  Result result = execute();
  auto failed = [&] {
    const auto status = PQresultStatus(result.get());
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
  };
  // A pooled connection whose server restarted fails its first statement
  // before running it; one fresh connection gets one more try.
  if (failed() && ConnectionProblem(lease.get(), result.get())) {
    PQreset(lease.get());
    // If the reset fails, the first result stays, and ThrowFrom reports it as a lost connection.
    if (PQstatus(lease.get()) == CONNECTION_OK) result = execute();
  }
  if (failed()) ThrowFrom(lease.get(), result.get(), "query");
  std::vector<SqlRow> rows;
  const int rowCount = PQntuples(result.get());
  const int columnCount = PQnfields(result.get());
  for (int r = 0; r < rowCount; ++r) {
    SqlRow row;
    for (int c = 0; c < columnCount; ++c) {
      if (PQgetisnull(result.get(), r, c)) {
        // SQL NULL is kept distinct from an empty string as nullopt.
        row.columns.emplace_back(std::nullopt);
        continue;
      }
      const char* text = PQgetvalue(result.get(), r, c);
      if (PQftype(result.get(), c) == kByteaType) {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        if (!bytes) throw DatabaseError(kSqlServerError, "query: cannot read a bytea column");
        row.columns.emplace_back(std::string(reinterpret_cast<const char*>(bytes), length));
        PQfreemem(bytes);
      } else {
        row.columns.emplace_back(std::string(text, static_cast<size_t>(PQgetlength(result.get(), r, c))));
      }
    }
    rows.push_back(std::move(row));
  }
  if (changes) {
    // PQcmdTuples gives the affected-row count as text. It is empty for statements without a
    // count, such as SELECT, and empty counts as 0.
    const char* count = PQcmdTuples(result.get());
    *changes = count && *count ? std::stoll(count) : 0;
  }
  return rows;
}

}  // namespace server
