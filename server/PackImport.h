// Seeds the service's storage from the content pack at start-up (idempotent:
// rows already present are kept, so edits made on the service survive):
//   - event songs: GFILELIST rows of <pack>/pattern.dat whose EVCODE is not
//     0, titled with the genre's English name; each event also becomes the
//     contest of the same number, whose song is the event's first file;
//   - the lyrics library: <pack>/lyrics.tsv, UTF-8, one record per line,
//     fields separated by tabs, "#" lines are comments:
//       category <id> <language 0|1|2> <sort> <name>
//       lyric <id> <category id> <sort> <title> <text>
//     where "\n", "\t" and "\\" inside a text stand for a line break, a tab
//     and a backslash.
// Missing files or tables are skipped; malformed lyric lines are reported
// and skipped.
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
