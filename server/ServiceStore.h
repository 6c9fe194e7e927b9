// The service's content storage: one SQLite file (<data>/service.db) holding
// the contest and event songs and the lyrics library (imported from the
// pack; accounts and sessions are AccountStore's). Ids from requests are bound as parameters, never spliced
// into SQL. Thread-safe (the connection is serialised).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.h"

namespace server {

struct EventSong {
  int64_t eventNumber = 0;
  std::string fileName;
  std::string title;
  int64_t genreId = 0;
  int64_t tempoId = 0;
  int64_t sortNumber = 0;
};

struct LyricCategory {
  int64_t id = 0;
  int64_t language = 0;  // 0 Korean, 1 English, 2 Japanese
  std::string name;
  int64_t sortNumber = 0;
};

struct Lyric {
  int64_t id = 0;
  int64_t categoryId = 0;
  std::string title;
  std::string text;
  int64_t sortNumber = 0;
};

struct IdAndName {
  std::string id;
  std::string name;
};

class ServiceStore {
 public:
  // Opens (creating when missing) the database file and its tables.
  // Throws DatabaseError.
  explicit ServiceStore(const std::string& path);

  // Put* replace a row with the same key; Add*IfMissing keep an existing
  // one and tell whether they added.
  void PutContest(int64_t contestNumber, const std::string& fileName);
  bool AddContestIfMissing(int64_t contestNumber, const std::string& fileName);
  std::optional<std::string> ContestSongFile(int64_t contestNumber);
  // Every contest, newest (highest number) first.
  std::vector<std::pair<int64_t, std::string>> Contests();

  void PutEventSong(const EventSong& song);
  bool AddEventSongIfMissing(const EventSong& song);
  std::vector<EventSong> EventSongs(int64_t eventNumber);

  void PutLyricCategory(const LyricCategory& category);
  bool AddLyricCategoryIfMissing(const LyricCategory& category);
  void PutLyric(const Lyric& lyric);
  bool AddLyricIfMissing(const Lyric& lyric);
  std::vector<IdAndName> LyricCategories(int64_t language);
  std::vector<IdAndName> LyricTitles(int64_t categoryId);
  std::optional<Lyric> FindLyric(int64_t id);

 private:
  enum class OnConflict { Replace, Ignore };
  static const char* Verb(OnConflict mode);
  bool InsertContest(OnConflict mode, int64_t contestNumber, const std::string& fileName);
  bool InsertEventSong(OnConflict mode, const EventSong& song);
  bool InsertLyricCategory(OnConflict mode, const LyricCategory& category);
  bool InsertLyric(OnConflict mode, const Lyric& lyric);
  // Runs a prepared insert and tells whether it changed a row.
  bool StepInsert(Statement& insert);

  Database db_;
};

}  // namespace server
