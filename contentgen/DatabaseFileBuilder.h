// Builds an SQLite file under a temporary name beside its final path and
// renames it into place only once it is complete, so a failed build never
// leaves a half-written database where the program looks for it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct sqlite3;

namespace contentgen {

// `fill` writes the schema and rows into the open database; false (with
// *error set) ends the build. The connection is closed before the rename.
bool BuildDatabaseFile(const std::filesystem::path& path, const std::function<bool(sqlite3*)>& fill,
                       std::string* error);

}  // namespace contentgen
