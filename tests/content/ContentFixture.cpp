/*
 * Builds the real SQLite files the content tests read. The constructor makes a unique temp folder
 * with mkdtemp and fills pattern.dat from the schema plus the fixture SQL. WriteEventDb rebuilds
 * event.dat on request, and the destructor deletes the folder. ExecScript is the single path into
 * the databases, so every failure surfaces as std::runtime_error naming the file.
 */
#include "content/ContentFixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "content/ContentSchema.h"

namespace content::testing {

void ExecScript(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open can hand back a handle even when it fails, so the handle is closed before
  // throwing.
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + dbPath);
  }
  char* error = nullptr;
  // Test files need no crash safety; skipping the syncs keeps fixtures fast.
  const std::string script = "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;\n" + sql;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases SQLite's buffer.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(dbPath + ": " + message);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::string FixturePath(const char* name) { return std::string(RIFFBOX_SOURCE_DIR) + "/tests/content/" + name; }

}  // namespace

ContentFixture::ContentFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "riffbox-content-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  mFolder = pattern;
  ExecScript(patternPath(), ContentSchemaSql() + ReadTextFile(FixturePath("content_fixture.sql")));
}

ContentFixture::~ContentFixture() {
  std::error_code ignored;
  // The error_code overload keeps a failed delete from throwing out of the destructor.
  std::filesystem::remove_all(mFolder, ignored);
}

void ContentFixture::WriteEventDb(const std::vector<std::string>& keyParts) const {
  // Removing the file first makes each call start from an empty database instead of adding to the
  // last one.
  std::filesystem::remove(eventPath());
  std::string sql = EventSchemaSql() + ReadTextFile(FixturePath("event_fixture.sql"));
  for (const std::string& part : keyParts) {
    // %Q writes the key part as a quoted SQL literal, doubling any single quotes in it.
    char* quoted = sqlite3_mprintf("INSERT INTO EVENT_INFO (EVENT_KEYSTRING) VALUES (%Q);\n", part.c_str());
    sql += quoted;
    sqlite3_free(quoted);
  }
  ExecScript(eventPath(), sql);
}

void ContentFixture::ExecOnPattern(const std::string& sql) const { ExecScript(patternPath(), sql); }

}  // namespace content::testing
