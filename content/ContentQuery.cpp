/*
 * Checks catalog ids given as text and runs parameterised queries through one shared row loop that
 * holds the connection's lock from execution to finalisation. Each runner passes a visitor to
 * ForEachRow, and a visitor that returns false ends the loop early. The first-value and has-row
 * runners use that to read at most one row. FieldText turns a NULL column into an empty view, so
 * every runner reads NULL as empty text.
 */
#include "content/ContentQuery.h"

#include <charconv>
#include <mutex>

#include "platform/Text.h"

namespace content {

// Example: "-42" loses its sign, "42" passes the digit check and parses to 42, and -42 is
// returned. "", "+", "4a" and " 42" give nullopt, and so does a value beyond the long long range,
// because from_chars reports an error for it.
std::optional<long long> ParseCatalogId(std::string_view id) {
  std::string_view digits = id;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Once one sign is removed, this loop rejects a second one, as in "--5", which from_chars would
  // otherwise read as -5.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

namespace {

template <typename RowVisitor>
void ForEachRow(CppSQLite3DB& db, const std::string& sql, const SqlParams& params, RowVisitor&& visit) {
  // The guard is declared before the query, so if the visitor or nextRow throws, the query's
  // destructor releases the statement while the lock is still held. The recursive mutex lets a
  // visitor start a nested query on the same connection from the same thread.
  std::lock_guard guard(db.lock());
  CppSQLite3Query query = db.execQuery(sql, params);
  while (!query.eof()) {
    if (!visit(query)) break;
    query.nextRow();
  }
  query.finalize();
}

std::string_view FieldText(const CppSQLite3Query& query, int field) {
  const char* value = query.fieldValue(field);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string RunListQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params) {
  ListTextBuilder list;
  ForEachRow(db, sql, params, [&](const CppSQLite3Query& query) {
    const int columns = query.numFields();
    for (int field = 0; field < columns; ++field) list.AddColumn(FieldText(query, field));
    list.EndRow();
    return true;
  });
  return list.Take();
}

std::vector<ListRow> RunRowsQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params) {
  std::vector<ListRow> rows;
  ForEachRow(db, sql, params, [&](const CppSQLite3Query& query) {
    ListRow row;
    const int columns = query.numFields();
    // Each column is cut to kMaxColumnUnits UTF-16 units. RunListQuery hands its columns to
    // ListTextBuilder without this cut.
    for (int field = 0; field < columns; ++field) row.emplace_back(platform::CutToUtf16Units(FieldText(query, field), kMaxColumnUnits));
    rows.push_back(std::move(row));
    return true;
  });
  return rows;
}

std::string RunFirstValueQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params) {
  std::string value;
  ForEachRow(db, sql, params, [&](const CppSQLite3Query& query) {
    // Returning false stops after the first row, so a query with many rows still yields only its
    // first column 0 value.
    value = FieldText(query, 0);
    return false;
  });
  return value;
}

bool RunHasRowQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params) {
  bool found = false;
  ForEachRow(db, sql, params, [&](const CppSQLite3Query&) {
    found = true;
    return false;
  });
  return found;
}

}  // namespace content
