// Helpers shared by the content tests: readable views of list texts and a
// database opened on the fixture, with or without event.dat attached.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/ContentDb.h"
#include "content/ContentFixture.h"
#include "content/CppSQLite3DB.h"
#include "content/ListText.h"

namespace content::testing {

inline std::vector<ListRow> Rows(const std::string& listText) { return ParseListText(listText); }

// Column `index` of every row.
inline std::vector<std::string> Column(const std::string& listText, size_t index) {
  std::vector<std::string> values;
  for (const ListRow& row : ParseListText(listText)) values.push_back(index < row.size() ? row[index] : "<none>");
  return values;
}

struct OpenedContent {
  ContentFixture files;
  CppSQLite3DB db;

  explicit OpenedContent(bool withEventDb) {
    if (withEventDb) files.WriteEventDb({ExpectedEventKey()});
    db.open(files.patternPath());
    if (withEventDb && !AttachEventDatabase(db, files.eventPath())) throw std::runtime_error("event.dat not attached");
  }
};

}  // namespace content::testing
