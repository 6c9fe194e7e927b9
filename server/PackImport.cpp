#include "server/PackImport.h"

#include <fstream>
#include <map>
#include <optional>

#include "platform/Text.h"
#include "server/Database.h"

namespace server {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<int64_t> Number(const std::string& text) {
  return platform::IsDecimalDigits(text) ? platform::ParseDecimal(text) : std::nullopt;
}

void ImportEventSongs(const std::filesystem::path& database, ServiceStore& store, PackImportReport& report) {
  if (!std::filesystem::is_regular_file(database)) return;
  try {
    Database pattern(database.string(), Database::Mode::ReadOnly);
    auto query = pattern.Prepare(
        "SELECT F.EVCODE, F.FILENAME, IFNULL((SELECT G.ENG FROM GENRE G WHERE G.GENRE_ID = F.GENRE_ID LIMIT 1), ''), "
        "F.GENRE_ID, F.TEMPOID FROM GFILELIST F WHERE F.EVCODE <> 0 ORDER BY F.EVCODE, F.TEMPOID, F.FILENAME");
    std::map<int64_t, int64_t> songsPerEvent;
    while (query.Step()) {
      const int64_t event = query.ColumnInt(0);
      const std::string file = query.ColumnText(1);
      const int64_t order = ++songsPerEvent[event];
      if (store.AddEventSongIfMissing({event, file, query.ColumnText(2), query.ColumnInt(3), query.ColumnInt(4), order})) {
        ++report.eventSongs;
      }
      if (order == 1 && store.AddContestIfMissing(event, file)) ++report.contests;
    }
  } catch (const DatabaseError& e) {
    report.problems.push_back(database.filename().string() + ": " + e.what());
  }
}

void ImportLyrics(const std::filesystem::path& file, ServiceStore& store, PackImportReport& report) {
  std::ifstream in(file);
  if (!in) return;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const auto f = SplitTabs(line);
    const auto bad = [&] { report.problems.push_back("lyrics.tsv line " + std::to_string(lineNumber) + " skipped"); };
    if (f[0] == "category" && f.size() == 5) {
      const auto id = Number(f[1]), language = Number(f[2]), sort = Number(f[3]);
      if (!id || !language || !sort) {
        bad();
        continue;
      }
      if (store.AddLyricCategoryIfMissing({*id, *language, Unescape(f[4]), *sort})) ++report.lyricCategories;
    } else if (f[0] == "lyric" && f.size() == 6) {
      const auto id = Number(f[1]), category = Number(f[2]), sort = Number(f[3]);
      if (!id || !category || !sort) {
        bad();
        continue;
      }
      if (store.AddLyricIfMissing({*id, *category, Unescape(f[4]), Unescape(f[5]), *sort})) ++report.lyrics;
    } else {
      bad();
    }
  }
}

}  // namespace

PackImportReport ImportFromPack(const std::filesystem::path& packFolder, ServiceStore& store) {
  PackImportReport report;
  ImportEventSongs(packFolder / "pattern.dat", store, report);
  ImportLyrics(packFolder / "lyrics.tsv", store, report);
  return report;
}

}  // namespace server
