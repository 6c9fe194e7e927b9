// The style load commands against a real core over the content fixture, with
// the starting songs served by the reference service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CommandTestRig.h"
#include "content/ContentFixture.h"
#include "engine/StartingSongs.h"
#include "server/ServiceFixture.h"
#include "settings/MessageKeys.h"
#include "song/SongTextWriter.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A popup host that records closes.
class PopupHost : public engine::EngineHost {
 public:
  void CloseSongPopup() override { ++closes; }
  int closes = 0;
};

// A song of the fixture's content: `parts` parts of chord C with bass blocks.
std::string SongText(const std::string& title, int parts) {
  engine::testing::EngineRig rig;
  auto core = rig.MakeEngine();
  auto& header = core->Song().header;
  header.title = title;
  header.userId = "tester";
  header.style.styleId = "3";
  header.style.tempoId = "2";
  header.style.keyId = "1";
  for (int i = 0; i < parts; ++i) core->Song().AppendPart("1", "Verse", "");
  engine::TrackRequest bass;
  bass.trackId = "2";
  bass.variationId = "201";
  bass.toneId = "2011";
  bass.blockIds = std::vector<std::string>(static_cast<size_t>(parts), "20001");
  core->Timeline().AddTrack(bass);
  return song::BuildSongText(core->Song(), {});
}

class StyleLoadCommandsTest : public ::testing::Test {
 protected:
  static engine::EngineOptions Options(int port, engine::EngineHost* host) {
    engine::EngineOptions options;
    options.messageServer = {"127.0.0.1", port};
    options.soundServer = {"127.0.0.1", port};
    options.host = host;
    return options;
  }

  void SetUp() override {
    pack_ = std::filesystem::path(root_.path()) / "pack";
    server_testing::WriteFile(pack_ / "rbw" / "pop_90.rbw", SongText("  ", 3));
    server_testing::WriteFile(pack_ / "rbw" / "fresh.rbw", SongText("Fresh", 2));
    server::ServiceOptions options;
    options.contentFolder = pack_.string();
    options.dataFolder = (std::filesystem::path(root_.path()) / "data").string();
    options.port = 0;
    options.threads = 2;
    service_ = std::make_unique<server_testing::RunningService>(options);
    t_ = std::make_unique<CommandTestRig>(Options(service_->port(), &host_));
    t_->core->Queries()->SetNow(content::testing::kFixtureNow);
    // The song before any load: one part, titled.
    t_->core->Song().header.title = "Mine";
    t_->core->Song().AppendPart("2", "Only", "");
    t_->rig.pusher.Clear();
  }

  std::string Title() const { return t_->core->Song().header.title; }
  size_t PartCount() const { return t_->core->Song().parts.size(); }

  testing_support::TempDir root_;
  std::filesystem::path pack_;
  std::unique_ptr<server_testing::RunningService> service_;
  PopupHost host_;
  std::unique_ptr<CommandTestRig> t_;
};

TEST_F(StyleLoadCommandsTest, ListsSendNamePositionAndDisplayTexts) {
  const Rows genres = TableRows(t_->Request("App_GetGenreList"));
  // All genres 1 to 14 and 27 by SORTNUM, whatever the tempo.
  ASSERT_EQ(genres.size(), 7u);
  EXPECT_EQ(genres[0], (std::vector<std::string>{"팝", "0"}));
  EXPECT_EQ(genres[6], (std::vector<std::string>{"트로트", "6"}));

  // Remakes: the file, its position, then name, colour, new mark and genre.
  // Remakes, newest first: the file, its position, then name, colour, new
  // mark (an empty one is dropped) and genre.
  EXPECT_EQ(TableRows(t_->Request("App_GetOldMusicList")),
            (Rows{{"old.rbw", "0", "옛 리메이크", "0x9A9A9E", "Rock"}, {"fresh.rbw", "1", "새 리메이크", "0x9CD50F", "N", "Pop"}}));
  // Kind 2 lists the genres of the song's tempo.
  t_->core->Song().header.style.tempoId = "2";
  const Rows composed = TableRows(t_->Request("App_GetAutoComposeList"));
  ASSERT_EQ(composed.size(), 4u);
  EXPECT_EQ(composed[3], (std::vector<std::string>{"댄스", "3"}));
  // No event song is open, so the event list is empty.
  EXPECT_EQ(t_->Request("App_GetEventSampleMusicList"), "<array></array>");
}

TEST_F(StyleLoadCommandsTest, TempoListNamesTheTemposWithSongsOfTheGenre) {
  t_->Request("App_GetGenreList");
  EXPECT_EQ(t_->Request("App_GetTempoList", {"0"}), "<string>3|2:90</string>");  // pop
  EXPECT_EQ(t_->Request("App_GetTempoList", {"4"}), "<string>14|4:140</string>");  // hip-hop
  EXPECT_EQ(t_->Request("App_GetTempoList", {"1"}), "<string>2|</string>");     // rock has no songs
  EXPECT_EQ(t_->Request("App_GetTempoList", {"7"}), "<string></string>");
}

TEST_F(StyleLoadCommandsTest, LoadGenreFetchesARandomSongOfTheGenreAndMakesItCurrent) {
  t_->Request("App_GetGenreList");
  EXPECT_EQ(t_->Request("App_LoadGenre", {"0"}), "<none>");
  EXPECT_EQ(PartCount(), 3u);
  EXPECT_EQ(t_->core->Song().header.style.styleId, "3");
  // The song has only blanks for a title: the catalog's "notitle".
  EXPECT_EQ(Title(), settings::msg::kNoTitle.defaultText);
  EXPECT_EQ(t_->Pushed("Flash_SetTitleText").back(), std::vector<std::string>{Title()});
  EXPECT_EQ(t_->Pushed("Flash_InsertPart"), (Rows{{"0", "Verse", "C", "1", ""}, {"1", "Verse", "C", "1", ""},
                                                  {"2", "Verse", "C", "1", ""}}))
      << "parts come with their chord's name";
  EXPECT_EQ(t_->Pushed("Flash_SetBlockVariation").size(), 3u);
  EXPECT_EQ(t_->Pushed("Flash_DataLoadEnd").size(), 1u);
  EXPECT_EQ(t_->Pushed("Flash_PreplayStop").size(), 1u) << "a load stops the preview first";
  EXPECT_EQ(host_.closes, 1) << "the popup closes";
  EXPECT_TRUE(t_->ShownTexts().empty());
}

TEST_F(StyleLoadCommandsTest, LoadSampleMusicTakesTheListedFileAndNamesTheSongAfterIt) {
  t_->Request("App_GetSampleMusicList");
  t_->Request("App_LoadSampleMusic", {"1"});
  EXPECT_EQ(PartCount(), 2u);
  EXPECT_EQ(Title(), "새 리메이크");
  t_->Request("App_LoadTempo", {"2", "3"});
  EXPECT_EQ(PartCount(), 3u) << "the genre-and-tempo song";
}

TEST_F(StyleLoadCommandsTest, FailedLoadsLeaveTheSongAsItWas) {
  struct Case {
    std::string command, position;
    std::string message;  // "" when none is expected
  };
  const Case cases[] = {
      {"App_LoadGenre", "7", std::string(settings::msg::kErrorNoSuchStartingSong.defaultText)},  // the list length
      {"App_LoadGenre", "-1", std::string(settings::msg::kErrorNoSuchStartingSong.defaultText)},
      {"App_LoadGenre", "1", std::string(settings::msg::kErrorNoSuchStartingSong.defaultText)},  // rock: no songs
      {"App_LoadOldMusic", "0", ""},  // old.rbw is not on the server (the request reports it)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.position);
    t_->presenter.shown.clear();
    t_->Request(c.command == "App_LoadOldMusic" ? "App_GetOldMusicList" : "App_GetGenreList");
    t_->Request(c.command, {c.position});
    EXPECT_EQ(Title(), "Mine");
    EXPECT_EQ(PartCount(), 1u);
    EXPECT_EQ(host_.closes, 0);
    EXPECT_EQ(t_->ShownTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

TEST_F(StyleLoadCommandsTest, AServerThatDoesNotAnswerIsReported) {
  const int deadPort = service_->port();
  service_.reset();
  CommandTestRig t(Options(deadPort, &host_));
  t.core->Song().AppendPart("2", "Only", "");
  t.Request("App_GetGenreList");
  t.Request("App_LoadGenre", {"0"});
  EXPECT_EQ(t.core->Song().parts.size(), 1u);
  EXPECT_EQ(t.ShownTexts(), std::vector<std::string>{std::string(settings::msg::kErrorRequestOpen.defaultText)});
}

TEST_F(StyleLoadCommandsTest, ChangeTempoSetsTheTempoAndTheSongTimes) {
  t_->Request("App_ChangeTempo", {"4"});
  EXPECT_EQ(t_->core->Song().header.style.bpm, 140);
  EXPECT_EQ(t_->core->Song().header.style.tempoId, "4");
  EXPECT_EQ(t_->Pushed("Flash_SetTempoText"), (Rows{{"140"}}));
  // 8 bars of 4 beats at 140 BPM.
  EXPECT_EQ(t_->Pushed("Flash_SetPartperTime").back(), std::vector<std::string>{"13714"});
  t_->rig.pusher.Clear();
  t_->Request("App_ChangeTempo", {"9"});
  EXPECT_EQ(t_->core->Song().header.style.bpm, 140);
  EXPECT_TRUE(t_->rig.pusher.pushes.empty());
}

TEST_F(StyleLoadCommandsTest, PreviewsAuditionListedEntriesAndIgnoreOthers) {
  engine::CPrePlayThread* preview = t_->core->Preview();
  ASSERT_NE(preview, nullptr);
  t_->Request("App_GetGenreList");
  t_->Request("App_PreplayGenre", {"9"});
  EXPECT_TRUE(t_->Pushed("Flash_PreplayStop").empty()) << "a position outside the list is ignored";
  t_->Request("App_PreplayGenre", {"0"});
  t_->Request("App_GetTempoList", {"0"});
  t_->Request("App_PreplayTempo", {"2"});
  // The fetch runs on the preview thread; a loaded machine may take seconds.
  // Wait before stopping: a stop before the fetch began cancels it.
  for (int i = 0; i < 1500 && preview->FetchCount() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(preview->FetchCount(), 1);
  t_->Request("App_PrePlayStop");
  EXPECT_EQ(t_->Pushed("Flash_PreplayStop").size(), 3u);
  EXPECT_EQ(t_->core->Starting().CurrentGenreName(), "팝");
}

TEST(StartingSongFileNames, OnlyPlainFileNamesReachTheServer) {
  for (const std::string good : {"pop_90.rbw", "한글.rbw", "a-b.c"}) EXPECT_TRUE(engine::IsPlainSongFileName(good)) << good;
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x.rbw", "a/b.rbw", "a\\b", "x.rbw?MODE=1", "x#y", "%2e%2e", "a b",
                                std::string("a\nb"), std::string(201, 'x')})
    EXPECT_FALSE(engine::IsPlainSongFileName(bad)) << bad;
}

}  // namespace
}  // namespace bridge_test
