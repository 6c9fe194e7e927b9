// Seeds the service's storage from the content pack at start-up (idempotent:
// rows already present are kept, so edits made on the service survive):
//   - event songs: GFILELIST rows of <pack>/pattern.dat whose EVCODE is not
//     0, titled with the genre's English name; each event also becomes the
//     contest of the same number, whose song is the event's first file;
//   - the lyrics library: <pack>/lyrics.dat (SQLite, the content builder's
//     form) with the tables lyric_categories (id, language, name, sortnum)
//     and lyrics (id, category_id, title, body, sortnum).
// Missing files are skipped; unreadable ones are reported.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "server/ServiceStore.h"

namespace server {

struct PackImportReport {
  size_t eventSongs = 0;
  size_t contests = 0;
  size_t lyricCategories = 0;
  size_t lyrics = 0;
  std::vector<std::string> problems;
};

PackImportReport ImportFromPack(const std::filesystem::path& packFolder, ServiceStore& store);

}  // namespace server
