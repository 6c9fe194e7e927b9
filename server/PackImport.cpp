/*
 * Copies event songs and the lyrics library from the pack's two SQLite files into the service
 * store. The report counts only rows actually added and collects errors per file. Each importer
 * opens its file read-only and silently skips it when it is not a regular file. A DatabaseError
 * stops the import of that file, but rows added before it stay, and the other file is still tried.
 */
#include "server/PackImport.h"

#include <map>

#include "server/Database.h"

namespace server {

namespace {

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
      // Rows arrive ordered by event, tempo, then file, so this counter numbers each event's songs
      // 1, 2, 3. For example, event 5 with files at tempos 2 and 1 gives order 1 to the tempo-1
      // file.
      const int64_t order = ++songsPerEvent[event];
      if (store.AddEventSongIfMissing({event, file, query.ColumnText(2), query.ColumnInt(3), query.ColumnInt(4), order})) {
        ++report.eventSongs;
      }
      // Only the first song of each event seeds its contest; a contest that is already present is
      // left alone.
      if (order == 1 && store.AddContestIfMissing(event, file)) ++report.contests;
    }
  } catch (const DatabaseError& e) {
    report.problems.push_back(database.filename().string() + ": " + e.what());
  }
}

void ImportLyrics(const std::filesystem::path& file, ServiceStore& store, PackImportReport& report) {
  if (!std::filesystem::is_regular_file(file)) return;
  try {
    Database lyrics(file.string(), Database::Mode::ReadOnly);
    auto categories = lyrics.Prepare("SELECT id, language, name, sortnum FROM lyric_categories");
    while (categories.Step()) {
      if (store.AddLyricCategoryIfMissing({categories.ColumnInt(0), categories.ColumnInt(1),
                                           categories.ColumnText(2), categories.ColumnInt(3)})) {
        ++report.lyricCategories;
      }
    }
    auto rows = lyrics.Prepare("SELECT id, category_id, title, body, sortnum FROM lyrics");
    while (rows.Step()) {
      if (store.AddLyricIfMissing(
              {rows.ColumnInt(0), rows.ColumnInt(1), rows.ColumnText(2), rows.ColumnText(3), rows.ColumnInt(4)})) {
        ++report.lyrics;
      }
    }
  } catch (const DatabaseError& e) {
    report.problems.push_back(file.filename().string() + ": " + e.what());
  }
}

}  // namespace

PackImportReport ImportFromPack(const std::filesystem::path& packFolder, ServiceStore& store) {
  PackImportReport report;
  ImportEventSongs(packFolder / "pattern.dat", store, report);
  ImportLyrics(packFolder / "lyrics.dat", store, report);
  return report;
}

}  // namespace server
