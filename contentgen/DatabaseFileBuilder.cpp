/*
 * Builds an SQLite file under a temporary .building name and lets fill populate it. The connection
 * is closed before the file is renamed over the target, so the target is replaced only when fill
 * returns true.
 */
#include "contentgen/DatabaseFileBuilder.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>

namespace contentgen {

bool BuildDatabaseFile(const std::filesystem::path& path, const std::function<bool(sqlite3*)>& fill,
                       std::string* error) {
  const std::filesystem::path temp = path.string() + ".building";
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  {
    sqlite3* raw = nullptr;
    if (sqlite3_open(temp.c_str(), &raw) != SQLITE_OK) {
      if (error) *error = "cannot create " + temp.string();
      sqlite3_close(raw);
      return false;
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // If fill fails, the temporary file stays on disk, and the next build removes it before
    // starting.
    if (!fill(raw)) return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec && error) *error = "cannot rename " + temp.string() + ": " + ec.message();
  return !ec;
}

}  // namespace contentgen
