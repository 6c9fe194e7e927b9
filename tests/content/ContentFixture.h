// Real SQLite content files for the tests: pattern.dat from the schema plus
// content_fixture.sql, and on request event.dat from the event schema plus
// event_fixture.sql with the given EVENT_INFO rows, in a fresh temp folder.
#pragma once

#include <string>
#include <vector>

namespace content::testing {

// The "now" the fixture dates are chosen against.
inline constexpr const char* kFixtureNow = "2026-03-01 00:00:00";

class ContentFixture {
 public:
  ContentFixture();
  ~ContentFixture();
  ContentFixture(const ContentFixture&) = delete;
  ContentFixture& operator=(const ContentFixture&) = delete;

  const std::string& folder() const { return mFolder; }
  std::string patternPath() const { return mFolder + "/pattern.dat"; }
  std::string eventPath() const { return mFolder + "/event.dat"; }

  // Writes event.dat with one EVENT_INFO row per key part.
  void WriteEventDb(const std::vector<std::string>& keyParts) const;
  // Runs extra SQL on pattern.dat (test-specific rows).
  void ExecOnPattern(const std::string& sql) const;

 private:
  std::string mFolder;
};

// Runs a whole SQL script on a database file, creating it if needed.
void ExecScript(const std::string& dbPath, const std::string& sql);
std::string ReadTextFile(const std::string& path);

}  // namespace content::testing
