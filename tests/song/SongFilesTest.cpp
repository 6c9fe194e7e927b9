/*
 * Tests saving and opening songs through SongFiles, with fakes for the host, the URL fetcher and
 * the loader. Files hold protected song text, while URL bodies may be escaped plain or escaped
 * protected text. SongDocumentOpener sends a document name to a slot load, an export, a file or a
 * URL, depending on its form. The fake host records its calls as strings and the rig records the
 * messages shown, and the tests compare those lists. Failures show up both as SongLoadStatus
 * values and as error messages naming the path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "SongTestDoubles.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "song/SongDocumentOpener.h"
#include "song/SongFiles.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"
#include "song/UrlUnescape.h"

namespace {

namespace fs = std::filesystem;
using song::SongLoadStatus;
using testing::ElementsAre;

class SongFilesTest : public testing::Test {
 protected:
  // Each test gets its own folder named after the process and the test, so runs do not collide.
  // The fixture song has one instrument track with items "1" and "2".
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("riffbox_song_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    songtest::FillHeader(song_, 2);
    songtest::AddInstrumentTrack(song_, "3", "21", "210", {"1", "2"});
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  static std::string ReadAll(const std::string& path) { return platform::ReadFileBytes(path).value_or(""); }

  fs::path folder_;
  song::SongDocument song_;
  songtest::LoaderRig rig_;
  songtest::FakeHost host_;
  songtest::FakeFetcher fetcher_;
  // Declared after the fakes it refers to, so members are built in an order that has them ready
  // first.
  song::SongFiles files_{rig_.loader, host_, fetcher_};
};

TEST_F(SongFilesTest, SavedFileOpensAsTheSameSong) {
  const std::string path = PathOf("song.rbw");
  ASSERT_TRUE(files_.SaveSongFile(song_, path, ""));
  // The file holds exactly the protected form of the built text, and opening it leaves no other
  // file in the folder.
  EXPECT_EQ(ReadAll(path), song::ProtectSongText(song::BuildSongText(song_, {})));

  song::SongDocument opened;
  EXPECT_EQ(files_.OpenSongFile(opened, path), SongLoadStatus::Loaded);
  EXPECT_EQ(songtest::DescribeSong(opened), songtest::DescribeSong(song_));
  // The host is asked once whether to proceed; OpenStopsWhenTheUserKeepsTheCurrentSong shows what
  // a refusal does.
  EXPECT_THAT(host_.calls, ElementsAre("ask"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Nothing gives a song an owner before its user logs in: such a song is
// written without one and must open again all the same.
TEST_F(SongFilesTest, ASongOfAUserWhoNeverLoggedInOpensAgain) {
  song_.header.userId.clear();
  const std::string path = PathOf("anonymous.rbw");
  ASSERT_TRUE(files_.SaveSongFile(song_, path, ""));
  auto text = song::UnprotectSongText(ReadAll(path));
  ASSERT_TRUE(text);
  // The owner line is written, but empty.
  ASSERT_NE(text->find("\r\nuserid=\r\n"), std::string::npos);

  song::SongDocument opened;
  EXPECT_EQ(files_.OpenSongFile(opened, path), SongLoadStatus::Loaded);
  // No message is shown for the missing owner.
  EXPECT_TRUE(rig_.messages.shown.empty());
  EXPECT_EQ(songtest::DescribeSong(opened), songtest::DescribeSong(song_));
}

TEST_F(SongFilesTest, SaveAsksForAPathWhenNoneIsGiven) {
  // With no path given and none chosen by the host, the save counts as cancelled and nothing is
  // written.
  EXPECT_FALSE(files_.SaveSongFile(song_, "", ""));  // cancelled
  host_.chosenPath = PathOf("chosen.rbw");
  // A non-empty title argument replaces the song's title in the written text.
  ASSERT_TRUE(files_.SaveSongFile(song_, "", "Other title"));
  EXPECT_THAT(host_.calls, ElementsAre("choose /songs", "choose /songs"));
  EXPECT_EQ(host_.lastFolder, folder_.string());
  auto text = song::UnprotectSongText(ReadAll(PathOf("chosen.rbw")));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\r\ntitle=Other title\r\n"), std::string::npos);
}

TEST_F(SongFilesTest, FailedSaveLeavesTheOldFileWhole) {
  const std::string path = PathOf("song.rbw");
  ASSERT_TRUE(files_.SaveSongFile(song_, path, ""));
  const std::string old = ReadAll(path);

  // A file size limit makes the write fail part-way, as a full disk would.
  for (int i = 0; i < 200; ++i) songtest::AddInstrumentTrack(song_, "3", "21", "210", {"1", "2"});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored, so going past the limit makes the write fail instead of ending the test
  // process.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The limit sits 100 bytes above the old file, far below the size of 200 extra tracks, so the
  // new text cannot be written whole.
  small.rlim_cur = old.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = files_.SaveSongFile(song_, path, "");
  // The limit and the handler are restored before any expectation, so a failing check cannot leave
  // later writes limited.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  // The old bytes are unchanged and the folder still has one entry, so no partial or temporary
  // file is left. The message carries codes 5002 and 5000 with the path.
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_THAT(rig_.messages.shown, ElementsAre("error 5002 5000 " + path));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  // A path inside a folder that does not exist fails as well.
  EXPECT_FALSE(files_.SaveSongFile(song_, PathOf("missing/folder/song.rbw"), ""));
}

TEST_F(SongFilesTest, UnreadableFilesAreReportedWithTheirPath) {
  const std::string damaged = PathOf("damaged.rbw");
  std::string blob = song::ProtectSongText(song::BuildSongText(song_, {}));
  // Flipping one bit of the protected form must make it unreadable; the plain file shows that
  // unprotected text is refused from disk.
  blob[3] ^= 0x10;
  std::ofstream(damaged, std::ios::binary) << blob;
  const std::string plain = PathOf("plain.rbw");
  std::ofstream(plain, std::ios::binary) << song::BuildSongText(song_, {});

  // A damaged file, plain text, a missing file and a folder all give FileNotReadable with error
  // 5001, and the document keeps its earlier content.
  for (const std::string& path : {damaged, plain, PathOf("missing.rbw"), folder_.string()}) {
    SCOPED_TRACE(path);
    rig_.messages.shown.clear();
    song::SongDocument doc;
    songtest::FillHeader(doc, 1);
    const std::string before = songtest::DescribeSong(doc);
    EXPECT_EQ(files_.OpenSongFile(doc, path), SongLoadStatus::FileNotReadable);
    EXPECT_THAT(rig_.messages.shown, ElementsAre("error 5001 5000 " + path));
    EXPECT_EQ(songtest::DescribeSong(doc), before);
  }
}

TEST_F(SongFilesTest, OpenStopsWhenTheUserKeepsTheCurrentSong) {
  const std::string path = PathOf("song.rbw");
  ASSERT_TRUE(files_.SaveSongFile(song_, path, ""));
  host_.proceed = false;
  song::SongDocument doc;
  EXPECT_EQ(files_.OpenSongFile(doc, path), SongLoadStatus::Cancelled);
  // Cancelling leaves the target document untouched.
  EXPECT_TRUE(doc.parts.empty());
}

TEST_F(SongFilesTest, OpenSongFileChecksTheService) {
  const std::string path = PathOf("eng.rbw");
  song::SongTextWriteOptions options;
  // Written for the QLNENG site, the file opens as ForeignService rather than loaded.
  options.siteCode = "QLNENG";
  std::ofstream(path, std::ios::binary) << song::ProtectSongText(song::BuildSongText(song_, options));
  song::SongDocument doc;
  EXPECT_EQ(files_.OpenSongFile(doc, path), SongLoadStatus::ForeignService);
}

// Percent-escapes every byte as two upper-case hex digits, e.g. a space becomes %20, so even plain
// characters are escaped.
std::string EscapeAll(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += platform::Format("%%%02X", c);
  return out;
}

TEST_F(SongFilesTest, UrlBodiesAreEscapedTextOrEscapedProtectedData) {
  const std::string text = song::BuildSongText(song_, {});
  struct Case {
    const char* name;
    std::optional<std::string> body;
    SongLoadStatus status;
  };
  std::string partlyEscaped = text;
  // Only the title is escaped, so the body stays plain text with one escape.
  partlyEscaped.replace(partlyEscaped.find("My Song"), 7, "My%20Song");
  // A body that is too short is ignored, as the 99-byte case shows, and so is a failed request. A
  // long body that neither reads as text nor unprotects is NotDecryptable.
  const Case cases[] = {
      {"plain text, partly escaped", partlyEscaped, SongLoadStatus::Loaded},
      {"protected, escaped", EscapeAll(song::ProtectSongText(text)), SongLoadStatus::Loaded},
      {"short body", std::string(99, 'x'), SongLoadStatus::Ignored},
      {"failed request", std::nullopt, SongLoadStatus::Ignored},
      {"garbage", std::string(500, '%'), SongLoadStatus::NotDecryptable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fetcher_.body = c.body;
    song::SongDocument doc;
    EXPECT_EQ(files_.OpenSongUrl(doc, "http://127.0.0.1/rbw/x"), c.status);
    if (c.status == SongLoadStatus::Loaded) {
      EXPECT_EQ(songtest::DescribeSong(doc), songtest::DescribeSong(song_));
    }
  }
}

TEST(UrlUnescape, DecodesPercentPairsOnly) {
  // Only a percent sign followed by two hex digits is decoded: '+' stays, and a trailing %2 is
  // kept as written.
  EXPECT_EQ(song::UrlUnescape("a%20b+c%2"), "a b+c%2");
  // Three escaped bytes become raw bytes, while %zz (not hex) and a lone % are kept.
  EXPECT_EQ(song::UrlUnescape("%EA%B0%80%zz%"), "가%zz%");
}

TEST_F(SongFilesTest, DocumentNamesAreDispatchedByForm) {
  song::SongDocumentOpener opener(files_);
  song::SongDocument doc;
  const std::string path = PathOf("song.rbw");
  ASSERT_TRUE(files_.SaveSongFile(song_, path, ""));

  // Export requests are served even before the engine has started.
  opener.OpenSongDocument(doc, "EXPORT12");
  opener.OpenSongDocument(doc, "LOADSLOT:3");  // remembered for start-up
  EXPECT_THAT(host_.calls, ElementsAre("slot 12", "mode EXPORT"));
  // Starting the engine performs the slot load remembered above.
  opener.EngineStarted(doc);
  EXPECT_THAT(host_.calls, ElementsAre("slot 12", "mode EXPORT", "slot 3"));

  host_.calls.clear();
  // After start-up a slot number of any length is served, and a file path and a URL each ask the
  // host before loading; only the URL is fetched.
  opener.OpenSongDocument(doc, "LOADSLOT:123456789");
  opener.OpenSongDocument(doc, path);
  EXPECT_EQ(doc.header.title, "My Song");
  opener.OpenSongDocument(doc, "http://127.0.0.1/song");
  EXPECT_THAT(host_.calls, ElementsAre("ask", "slot 123456789", "ask"));
  EXPECT_THAT(fetcher_.fetched, ElementsAre("http://127.0.0.1/song"));
}

// At start-up an empty name starts a new song and a six-digit number loads a slot. A seven-digit
// number or a file name is fetched as a URL.
TEST_F(SongFilesTest, StartUpDocumentsByForm) {
  struct Case {
    const char* name;
    std::vector<std::string> calls;
    size_t fetched;
  };
  const Case cases[] = {
      {"", {"new"}, 0},
      {"123456", {"slot 123456"}, 0},
      {"1234567", {}, 1},  // too long for a slot at start-up: a URL
      {"a.rbw", {}, 1},    // short, but not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    songtest::FakeHost host;
    songtest::FakeFetcher fetcher;
    song::SongFiles files(rig_.loader, host, fetcher);
    song::SongDocumentOpener opener(files);
    song::SongDocument doc;
    opener.OpenSongDocument(doc, c.name);
    opener.EngineStarted(doc);
    opener.EngineStarted(doc);  // handled once
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(fetcher.fetched.size(), c.fetched);
  }
}

TEST_F(SongFilesTest, TrackListPayloadAddsInstrumentTracks) {
  // Maps the second field of a record to a tone, 21 to 210 and 31 to 310.
  rig_.content.firstTones = {{"21", "210"}, {"31", "310"}};
  song::SongDocumentOpener opener(files_);
  opener.EngineStarted(song_);
  song::SongDocument doc;
  doc.AppendPart("1", "C", "");
  doc.AppendPart("2", "G", "");
  // Each record between bars gives the track id, an id looked up in firstTones, pan, volume and
  // master volume. Only the first two records add a track; the last three add nothing.
  opener.OpenSongDocument(doc,
                          "[/TRACKINFOLOAD/]3,21,40,700,800|9,31,63,500,1000|3,22,1,1,1|3,21,1|x,21,1,1,1|");
  ASSERT_EQ(doc.tracks.size(), 2u);
  const auto& first = static_cast<const CData_NormalTrack&>(*doc.tracks[0]);
  EXPECT_EQ(first.toneId, "210");
  EXPECT_EQ(first.pan, 40);
  EXPECT_EQ(first.Volume(), 700);
  EXPECT_EQ(first.MasterVolume(), 800);
  EXPECT_EQ(first.fxId, -1);
  EXPECT_FALSE(first.mute || first.solo);
  ASSERT_EQ(first.Items().size(), 2u);
  // The document's two parts give the track two empty slots.
  EXPECT_TRUE(first.Items()[0]->IsEmptySlot() && first.Items()[1]->IsEmptySlot());
  EXPECT_EQ(doc.tracks[1]->TrackId(), "9");
}

}  // namespace
