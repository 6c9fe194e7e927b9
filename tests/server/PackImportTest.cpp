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
    WriteFile(pack_ / "lyrics.tsv",
              "# riffbox lyrics library 1\n"
              "category\t1\t0\t1\t사랑\n"
              "category\t2\t1\t1\tLove\n"
              "lyric\t10\t2\t1\tMorning Light\tWake up\\nthe sun\\tis out\n"
              "lyric\tx\t2\t1\tBroken id\ttext\n"
              "lyric\t11\t2\t2\tToo few fields\n");
  }
};

TEST_F(PackImportTest, EventSongsContestsAndLyricsComeFromThePack) {
  WritePackDatabase();
  WriteLyrics();
  Start();
  auto events = PostForm("/msgs/get_event_rbw_list.qln", "ev=52");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->body, std::string("event52_a.rbw") + F + "Rock" + F + "3" + F + "2" + F + R + "event52_b.rbw" + F +
                              "Rock" + F + "3" + F + "4" + F + R);
  auto contest = PostForm("/Gateway.php", "MODE=CONTEST_RBW&CONTEST_NUM=52");
  ASSERT_TRUE(contest);
  EXPECT_EQ(contest->body, "event52_a.rbw");
  auto ordinary = PostForm("/msgs/get_event_rbw_list.qln", "ev=0");
  ASSERT_TRUE(ordinary);
  EXPECT_EQ(ordinary->body, "");

  auto categories = PostForm("/msgs/gasa_cate.qln", "language=1");
  ASSERT_TRUE(categories);
  EXPECT_EQ(categories->body, std::string("2") + F + "Love" + F + R);
  auto lyric = PostForm("/msgs/gasa_content.qln", "id=10&language=1");
  ASSERT_TRUE(lyric);
  EXPECT_EQ(lyric->body, std::string("Morning Light") + F + "Wake up\nthe sun\tis out");
}

TEST_F(PackImportTest, ImportKeepsWhatTheServiceChangedAndReportsBadLines) {
  WritePackDatabase();
  WriteLyrics();
  std::filesystem::create_directories(data_);
  {
    server::ServiceStore store((data_ / "service.db").string());
    store.PutContest(52, "replacement.rbw");
    const auto first = server::ImportFromPack(pack_, store);
    EXPECT_EQ(first.eventSongs, 2u);
    EXPECT_EQ(first.contests, 0u);
    EXPECT_EQ(first.lyricCategories, 2u);
    EXPECT_EQ(first.lyrics, 1u);
    EXPECT_EQ(first.problems.size(), 2u);
    const auto again = server::ImportFromPack(pack_, store);
    EXPECT_EQ(again.eventSongs + again.lyrics + again.lyricCategories, 0u);
    EXPECT_EQ(store.ContestSongFile(52).value_or(""), "replacement.rbw");
  }
  // A pack whose database lacks the tables still imports its lyrics.
  std::filesystem::remove(pack_ / "pattern.dat");
  WriteFile(pack_ / "pattern.dat", "");
  server::ServiceStore store((data_ / "service.db").string());
  const auto report = server::ImportFromPack(pack_, store);
  ASSERT_EQ(report.problems.size(), 3u);
  EXPECT_NE(report.problems[0].find("pattern.dat"), std::string::npos);
  EXPECT_TRUE(store.FindLyric(10));
}

}  // namespace
}  // namespace server_testing
