/*
 * Tests ImportFromPack, which fills the service store from the SQLite files pattern.dat and
 * lyrics.dat in the pack directory. The fixture writes both files. The first test starts the
 * service and checks that its routes answer with the pack's data. The second calls ImportFromPack
 * on a ServiceStore directly to check counts, repeated imports and an unreadable pattern.dat.
 */
#include "server/PackImport.h"

#include <gtest/gtest.h>

#include "ServiceFixture.h"
#include "server/Database.h"

namespace server_testing {
namespace {

constexpr char F = '\x07';
constexpr char R = '\x0e';

class PackImportTest : public ServiceTest {
 protected:
  void WritePackDatabase() {
    // Removed first, so the CREATE TABLE statements do not meet tables already there from an
    // earlier run.
    std::filesystem::remove(pack_ / "pattern.dat");
    server::Database db((pack_ / "pattern.dat").string(), server::Database::Mode::ReadWriteCreate);
    db.Execute(
        "CREATE TABLE GENRE (GENRE_ID INTEGER, KOR TEXT, ENG TEXT, JPN TEXT, TEMPOID INTEGER, SORTNUM INTEGER);"
        "CREATE TABLE GFILELIST (GENRE_ID INTEGER, FILENAME TEXT, TEMPOID INTEGER, EVCODE INTEGER);"
        "INSERT INTO GENRE VALUES (3, '록', 'Rock', 'ロック', 2, 1);"
        "INSERT INTO GFILELIST VALUES (3, 'rock_90.rbw', 2, 0);"
        "INSERT INTO GFILELIST VALUES (3, 'event52_b.rbw', 4, 52);"
        "INSERT INTO GFILELIST VALUES (3, 'event52_a.rbw', 2, 52);");
  }
  void WriteLyrics() {
    server::Database db((pack_ / "lyrics.dat").string(), server::Database::Mode::ReadWriteCreate);
    db.Execute(
        "CREATE TABLE lyric_categories (id INTEGER PRIMARY KEY, language INTEGER, name TEXT, sortnum INTEGER);"
        "CREATE TABLE lyrics (id INTEGER PRIMARY KEY, category_id INTEGER, title TEXT, body TEXT, sortnum INTEGER);"
        "INSERT INTO lyric_categories VALUES (1, 0, '사랑', 1), (2, 1, 'Love', 1);"
        "INSERT INTO lyrics VALUES (10, 2, 'Morning Light', 'Wake up' || char(10) || 'the sun is out', 1);");
  }
};

TEST_F(PackImportTest, EventSongsContestsAndLyricsComeFromThePack) {
  WritePackDatabase();
  WriteLyrics();
  Start();
  auto events = PostForm("/msgs/get_event_rbw_list.qln", "ev=52");
  ASSERT_TRUE(events);
  // Each song is listed with the genre's ENG name, genre 3 and its TEMPOID. event52_a.rbw comes
  // first although it was inserted last.
  EXPECT_EQ(events->body, std::string("event52_a.rbw") + F + "Rock" + F + "3" + F + "2" + F + R + "event52_b.rbw" + F +
                              "Rock" + F + "3" + F + "4" + F + R);
  auto contest = PostForm("/Gateway.php", "MODE=CONTEST_RBW&CONTEST_NUM=52");
  ASSERT_TRUE(contest);
  // Event 52 also yields contest 52, answered with event52_a.rbw.
  EXPECT_EQ(contest->body, "event52_a.rbw");
  auto ordinary = PostForm("/msgs/get_event_rbw_list.qln", "ev=0");
  ASSERT_TRUE(ordinary);
  EXPECT_EQ(ordinary->body, "");

  auto categories = PostForm("/msgs/gasa_cate.qln", "language=1");
  ASSERT_TRUE(categories);
  EXPECT_EQ(categories->body, std::string("2") + F + "Love" + F + R);
  auto lyric = PostForm("/msgs/gasa_content.qln", "id=10&language=1");
  ASSERT_TRUE(lyric);
  EXPECT_EQ(lyric->body, std::string("Morning Light") + F + "Wake up\nthe sun is out");
}

TEST_F(PackImportTest, ImportKeepsWhatTheServiceChangedAndReportsUnreadableFiles) {
  WritePackDatabase();
  WriteLyrics();
  std::filesystem::create_directories(data_);
  {
    server::ServiceStore store((data_ / "service.db").string());
    store.PutContest(52, "replacement.rbw");
    const auto first = server::ImportFromPack(pack_, store);
    EXPECT_EQ(first.eventSongs, 2u);
    // Contest 52 already exists in the store, so the import keeps replacement.rbw and counts no
    // contest.
    EXPECT_EQ(first.contests, 0u);
    EXPECT_EQ(first.lyricCategories, 2u);
    EXPECT_EQ(first.lyrics, 1u);
    EXPECT_TRUE(first.problems.empty());
    const auto again = server::ImportFromPack(pack_, store);
    // A second import of the same pack adds nothing more.
    EXPECT_EQ(again.eventSongs + again.lyrics + again.lyricCategories, 0u);
    EXPECT_EQ(store.ContestSongFile(52).value_or(""), "replacement.rbw");
  }
  // A pack whose database lacks the tables still imports its lyrics.
  std::filesystem::remove(pack_ / "pattern.dat");
  // An empty pattern.dat has none of the tables. The import reports one problem naming the file
  // and still imports the lyrics.
  WriteFile(pack_ / "pattern.dat", "");
  // A fresh store, so the counts show only what this import adds.
  std::filesystem::remove(data_ / "service.db");
  server::ServiceStore store((data_ / "service.db").string());
  const auto report = server::ImportFromPack(pack_, store);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("pattern.dat"), std::string::npos);
  EXPECT_EQ(report.lyrics, 1u);
}

}  // namespace
}  // namespace server_testing
