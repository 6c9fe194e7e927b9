/*
 * Drives the message routes of a running ServiceTest service with form posts: session start, body
 * size limits, contest and event songs, the version check, and the lyrics library. Data is put
 * into service().store() after Start. List replies are compared byte for byte, each field followed
 * by F and each record by R. Malformed parameters must get 400 and unknown ids 404.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

using MessageRoutesTest = ServiceTest;

// Follows every field in list replies, including the last field of a record.
constexpr char F = '\x07';
// Ends each record, after that record's last F.
constexpr char R = '\x0e';

TEST_F(MessageRoutesTest, StartHandsOutFreshUnguessableSessionIds) {
  Start();
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto res = PostForm("/Gateway.php", i % 2 ? "MODE=START&SITE=KOR" : "MODE=START&SITE=ENG");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_TRUE(std::regex_match(res->body, std::regex("[0-9a-f]{32}"))) << res->body;
    EXPECT_TRUE(service().accounts().FindAppSession(res->body));
    seen.insert(res->body);
  }
  // A duplicate id would shrink the set below twenty.
  EXPECT_EQ(seen.size(), 20u);

  // An unsupported site, a missing SITE, an unknown mode and an empty body are all refused.
  for (const char* body : {"MODE=START&SITE=JPN", "MODE=START", "MODE=NOSUCHMODE", ""}) {
    SCOPED_TRACE(body);
    auto res = PostForm("/Gateway.php", body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
  }
}

TEST_F(MessageRoutesTest, OversizedBodiesAreRefused) {
  Start();
  // About 70 KiB is over the limit for both form posts and raw song uploads, as the 413 answers
  // show.
  const std::string huge = "MODE=START&SITE=KOR&PAD=" + std::string(70 * 1024, 'x');
  auto form = PostForm("/Gateway.php", huge);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 413);
  auto client = Client();
  auto raw = client.Post("/rbw/genre01_tempo2.rbw", std::string(70 * 1024, 'x'), "application/octet-stream");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 413);
}

TEST_F(MessageRoutesTest, ContestAndEventSongsLeadToSongFiles) {
  Start();
  service().store().PutContest(7, kSong);
  service().store().PutEventSong({52, kSong, "Summer Jam", 3, 2, 2});
  service().store().PutEventSong({52, "intro.rbw", "Opening", 1, 4, 1});
  service().store().PutEventSong({53, "other.rbw", "Other event", 1, 1, 1});

  auto contest = PostForm("/Gateway.php", "MODE=CONTEST_RBW&CONTEST_NUM=7");
  ASSERT_TRUE(contest);
  EXPECT_EQ(contest->body, kSong);
  // The file name returned for the contest is fetched directly under /rbw/. RBWDATA then returns
  // the same bytes.
  auto song = PostForm("/rbw/" + contest->body, "");
  ASSERT_TRUE(song);
  EXPECT_EQ(song->body, songBytes_);
  auto byGateway = PostForm("/Gateway.php", std::string("MODE=RBWDATA&RBWNAME=") + kSong);
  ASSERT_TRUE(byGateway);
  EXPECT_EQ(byGateway->body, songBytes_);

  auto list = PostForm("/msgs/get_event_rbw_list.qln", "ev=52");
  ASSERT_TRUE(list);
  // Each record is file, title and two numbers. Event 53's song is absent, and intro.rbw comes
  // first although it was put in second.
  EXPECT_EQ(list->body, std::string("intro.rbw") + F + "Opening" + F + "1" + F + "4" + F + R + kSong + F +
                            "Summer Jam" + F + "3" + F + "2" + F + R);
  // An event with no songs gets 200 and an empty body, even through GET.
  auto empty = Client().Get("/msgs/get_event_rbw_list.qln?ev=99");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");

  struct Case {
    std::string body;
    int status;
  };
  for (const auto& c : std::vector<Case>{{"MODE=CONTEST_RBW&CONTEST_NUM=8", 404},
                                         {"MODE=CONTEST_RBW&CONTEST_NUM=7%20OR%20true", 400},
                                         {"MODE=CONTEST_RBW", 400},
                                         {"MODE=RBWDATA&RBWNAME=missing.rbw", 404}}) {
    SCOPED_TRACE(c.body);
    auto res = PostForm("/Gateway.php", c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  // The trailing quote makes the event id invalid.
  auto badEvent = PostForm("/msgs/get_event_rbw_list.qln", "ev=52'");
  ASSERT_TRUE(badEvent);
  EXPECT_EQ(badEvent->status, 400);
}

TEST_F(MessageRoutesTest, VersionCheckLetsTheCurrentBuildRun) {
  Start();
  auto current = PostForm("/msgs/appver.qln", "ver=201504210&language=0&isweb=0");
  ASSERT_TRUE(current);
  // The reply is a status and a forced flag, each followed by F: "1" for the current build and "3"
  // for an old one.
  EXPECT_EQ(current->body, std::string("1") + F + "0" + F);
  auto old = PostForm("/msgs/appver.qln", "ver=201001010&language=0&isweb=0");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->body, std::string("3") + F + "0" + F);
}

TEST_F(MessageRoutesTest, VersionCheckCanCloseOrForceAnUpdateWithANotice) {
  auto options = Options();
  options.version.statusOverride = "3";
  options.version.forcedOverride = "1";
  options.version.notice = "서버 점검 안내";
  // A separate service built with these options. The overrides replace both fields, and the notice
  // follows as a third field with no F after it.
  RunningService forced(options);
  auto res = forced.Client().Post("/msgs/appver.qln", "ver=201504210&language=0&isweb=0",
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, std::string("3") + F + "1" + F + "서버 점검 안내");
}

TEST_F(MessageRoutesTest, LyricsLibraryAnswersInTheListForm) {
  Start();
  auto& store = service().store();
  store.PutLyricCategory({1, 0, "사랑", 2});
  store.PutLyricCategory({2, 0, "우정", 1});
  store.PutLyricCategory({3, 1, "Love", 1});
  store.PutLyric({10, 3, "Morning Light", "Wake up\nthe sun is out", 2});
  store.PutLyric({11, 3, "Late Train", "Window seat", 1});

  // Only categories of the requested language are listed, each as id and name. They come out in
  // the reverse of the order they were put in.
  auto korean = PostForm("/msgs/gasa_cate.qln", "language=0");
  ASSERT_TRUE(korean);
  EXPECT_EQ(korean->body, std::string("2") + F + "우정" + F + R + "1" + F + "사랑" + F + R);
  auto english = PostForm("/msgs/gasa_cate.qln", "language=1");
  ASSERT_TRUE(english);
  EXPECT_EQ(english->body, std::string("3") + F + "Love" + F + R);
  auto titles = PostForm("/msgs/gasa_title.qln", "cid=3&language=1");
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->body, std::string("11") + F + "Late Train" + F + R + "10" + F + "Morning Light" + F + R);
  auto lyric = PostForm("/msgs/gasa_content.qln", "id=10&language=1");
  ASSERT_TRUE(lyric);
  // The body keeps its newline; one F separates title and body, with none after the body.
  EXPECT_EQ(lyric->body, std::string("Morning Light") + F + "Wake up\nthe sun is out");

  struct Case {
    std::string path;
    std::string body;
    int status;
  };
  for (const auto& c : std::vector<Case>{{"/msgs/gasa_content.qln", "id=99&language=1", 404},
                                         {"/msgs/gasa_content.qln", "id=1;DROP&language=1", 400},
                                         {"/msgs/gasa_title.qln", "cid=&language=1", 400},
                                         {"/msgs/gasa_cate.qln", "language=-1", 400}}) {
    SCOPED_TRACE(c.path + "?" + c.body);
    auto res = PostForm(c.path, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
}

}  // namespace
}  // namespace server_testing
