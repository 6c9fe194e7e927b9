// Running one content query start to end under the connection's lock, and
// the one gate every outside id passes before it reaches SQL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/CppSQLite3DB.h"
#include "content/ListText.h"

namespace content {

// Catalog ids arrive as text from the UI, song files and server replies.
// Only an optional sign and decimal digits are an id; the value is bound as
// an integer, which compares exactly as the decimal literal would.
std::optional<long long> ParseCatalogId(std::string_view id);

// All rows in the list text form. Throws CppSQLite3Exception.
std::string RunListQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params);
// All rows as column values (NULL reads as "").
std::vector<ListRow> RunRowsQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params);
// Column 0 of the first row, "" when there is no row (or it is NULL).
std::string RunFirstValueQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params);
bool RunHasRowQuery(CppSQLite3DB& db, const std::string& sql, const SqlParams& params);

}  // namespace content
