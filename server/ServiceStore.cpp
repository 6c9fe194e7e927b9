/*
 * Keeps contests, event songs, lyric categories and lyrics in one database opened by path. Each
 * table has two write paths. Put* inserts with OR REPLACE and Add*IfMissing with OR IGNORE, and
 * both go through that table's Insert* builder into StepInsert, which steps under the database
 * lock and reports whether a row changed. Reads prepare a parameterised SELECT and copy rows out
 * in a fixed order.
 */
#include "server/ServiceStore.h"

namespace server {

namespace {

// IF NOT EXISTS lets the constructor run this on every start without touching existing rows; the
// primary keys are what OR REPLACE and OR IGNORE collide on.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS contests (
  contest_num INTEGER PRIMARY KEY,
  file_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS event_songs (
  event_num INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  title TEXT NOT NULL,
  genre_id INTEGER NOT NULL,
  tempo_id INTEGER NOT NULL,
  sortnum INTEGER NOT NULL,
  PRIMARY KEY (event_num, file_name));
CREATE TABLE IF NOT EXISTS lyric_categories (
  id INTEGER PRIMARY KEY,
  language INTEGER NOT NULL,
  name TEXT NOT NULL,
  sortnum INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lyrics (
  id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  sortnum INTEGER NOT NULL);
)";

}  // namespace

const char* ServiceStore::Verb(OnConflict mode) {
  // On a primary-key clash, Replace deletes the old row and inserts the new one, while Ignore
  // keeps the old row and inserts nothing.
  return mode == OnConflict::Replace ? "INSERT OR REPLACE" : "INSERT OR IGNORE";
}

ServiceStore::ServiceStore(const std::string& path) : db_(path, Database::Mode::ReadWriteCreate) {
  // Write-ahead logging lets readers go on while a write is in progress.
  db_.Execute("PRAGMA journal_mode=WAL");
  db_.Execute(kSchema);
}

void ServiceStore::PutContest(int64_t contestNumber, const std::string& fileName) {
  // Put* drop StepInsert's result; only Add*IfMissing callers need to know whether a row was
  // added.
  InsertContest(OnConflict::Replace, contestNumber, fileName);
}

bool ServiceStore::AddContestIfMissing(int64_t contestNumber, const std::string& fileName) {
  return InsertContest(OnConflict::Ignore, contestNumber, fileName);
}

bool ServiceStore::InsertContest(OnConflict mode, int64_t contestNumber, const std::string& fileName) {
  // Only the fixed verb is concatenated into the SQL; all values go through Bind.
  auto insert = db_.Prepare(std::string(Verb(mode)) + " INTO contests (contest_num, file_name) VALUES (?, ?)");
  insert.Bind(1, contestNumber).Bind(2, fileName);
  return StepInsert(insert);
}

bool ServiceStore::StepInsert(Statement& insert) {
  // sqlite3_changes reports the connection's most recent statement, so it is read under the same
  // lock as Step; otherwise another thread's insert could be counted. Example: AddContestIfMissing
  // for an existing contest_num is ignored, changes is 0 and false is returned, while a new number
  // gives 1 and true.
  auto lock = db_.Lock();
  insert.Step();
  return sqlite3_changes(db_.handle()) == 1;
}

std::optional<std::string> ServiceStore::ContestSongFile(int64_t contestNumber) {
  auto query = db_.Prepare("SELECT file_name FROM contests WHERE contest_num = ?");
  query.Bind(1, contestNumber);
  // contest_num is the primary key, so at most one row comes back; no row gives nullopt.
  if (!query.Step()) return std::nullopt;
  return query.ColumnText(0);
}

std::vector<std::pair<int64_t, std::string>> ServiceStore::Contests() {
  auto query = db_.Prepare("SELECT contest_num, file_name FROM contests ORDER BY contest_num DESC");
  std::vector<std::pair<int64_t, std::string>> contests;
  while (query.Step()) contests.emplace_back(query.ColumnInt(0), query.ColumnText(1));
  return contests;
}

void ServiceStore::PutEventSong(const EventSong& song) { InsertEventSong(OnConflict::Replace, song); }

bool ServiceStore::AddEventSongIfMissing(const EventSong& song) { return InsertEventSong(OnConflict::Ignore, song); }

bool ServiceStore::InsertEventSong(OnConflict mode, const EventSong& song) {
  auto insert = db_.Prepare(std::string(Verb(mode)) +
                            " INTO event_songs (event_num, file_name, title, genre_id, tempo_id, sortnum) "
                            "VALUES (?, ?, ?, ?, ?, ?)");
  insert.Bind(1, song.eventNumber).Bind(2, song.fileName).Bind(3, song.title);
  insert.Bind(4, song.genreId).Bind(5, song.tempoId).Bind(6, song.sortNumber);
  return StepInsert(insert);
}

std::vector<EventSong> ServiceStore::EventSongs(int64_t eventNumber) {
  // Rows with the same sortnum are ordered by file_name, so the list keeps the same order from
  // call to call.
  auto query = db_.Prepare(
      "SELECT file_name, title, genre_id, tempo_id, sortnum FROM event_songs WHERE event_num = ? "
      "ORDER BY sortnum, file_name");
  query.Bind(1, eventNumber);
  std::vector<EventSong> songs;
  while (query.Step()) {
    // event_num is not selected; the argument fills it, since every row matched it.
    songs.push_back({eventNumber, query.ColumnText(0), query.ColumnText(1), query.ColumnInt(2), query.ColumnInt(3),
                     query.ColumnInt(4)});
  }
  return songs;
}

void ServiceStore::PutLyricCategory(const LyricCategory& category) {
  InsertLyricCategory(OnConflict::Replace, category);
}

bool ServiceStore::AddLyricCategoryIfMissing(const LyricCategory& category) {
  return InsertLyricCategory(OnConflict::Ignore, category);
}

bool ServiceStore::InsertLyricCategory(OnConflict mode, const LyricCategory& category) {
  auto insert = db_.Prepare(std::string(Verb(mode)) +
                            " INTO lyric_categories (id, language, name, sortnum) VALUES (?, ?, ?, ?)");
  insert.Bind(1, category.id).Bind(2, category.language).Bind(3, category.name).Bind(4, category.sortNumber);
  return StepInsert(insert);
}

void ServiceStore::PutLyric(const Lyric& lyric) { InsertLyric(OnConflict::Replace, lyric); }

bool ServiceStore::AddLyricIfMissing(const Lyric& lyric) { return InsertLyric(OnConflict::Ignore, lyric); }

bool ServiceStore::InsertLyric(OnConflict mode, const Lyric& lyric) {
  auto insert = db_.Prepare(std::string(Verb(mode)) +
                            " INTO lyrics (id, category_id, title, body, sortnum) VALUES (?, ?, ?, ?, ?)");
  insert.Bind(1, lyric.id).Bind(2, lyric.categoryId).Bind(3, lyric.title).Bind(4, lyric.text);
  insert.Bind(5, lyric.sortNumber);
  return StepInsert(insert);
}

std::vector<IdAndName> ServiceStore::LyricCategories(int64_t language) {
  auto query = db_.Prepare("SELECT id, name FROM lyric_categories WHERE language = ? ORDER BY sortnum, id");
  query.Bind(1, language);
  // The integer id is read as text because IdAndName carries both fields as strings.
  std::vector<IdAndName> rows;
  while (query.Step()) rows.push_back({query.ColumnText(0), query.ColumnText(1)});
  return rows;
}

std::vector<IdAndName> ServiceStore::LyricTitles(int64_t categoryId) {
  auto query = db_.Prepare("SELECT id, title FROM lyrics WHERE category_id = ? ORDER BY sortnum, id");
  query.Bind(1, categoryId);
  std::vector<IdAndName> rows;
  while (query.Step()) rows.push_back({query.ColumnText(0), query.ColumnText(1)});
  return rows;
}

std::optional<Lyric> ServiceStore::FindLyric(int64_t id) {
  auto query = db_.Prepare("SELECT id, category_id, title, body, sortnum FROM lyrics WHERE id = ?");
  query.Bind(1, id);
  if (!query.Step()) return std::nullopt;
  // Values go in Lyric's member order: id, categoryId, title, text (the body column), sortNumber.
  return Lyric{query.ColumnInt(0), query.ColumnInt(1), query.ColumnText(2), query.ColumnText(3), query.ColumnInt(4)};
}

}  // namespace server
