/*
 * Tests the song publishing routes with real MP3 files made by ffmpeg. GateUpload builds the
 * multipart post with its fields in a fixed order; the tests post it to UploadUserSong.php and
 * follow the new song through EXPORT_CHECK, its page, its served file and the gateway pages that
 * link to it. Other tests refuse uploads without a login, without an MP3 or over the song size
 * limit, and check that the web gateway redirects only to paths on this site.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "platform/Process.h"

namespace server_testing {
namespace {

// The tests here need ffmpeg and ffprobe to be runnable.
class PublishRoutesTest : public AccountTest {
 protected:
  // A real MP3 made by ffmpeg (64 kbit/s: 8 KB a second).
  std::string MakeMp3(int seconds = 1) {
    // The length is in the name, so songs of different lengths do not overwrite each other; -y
    // lets the same length be made again.
    const auto path = std::filesystem::path(root_.path()) / ("export" + std::to_string(seconds) + ".mp3");
    std::string error;
    // A 440 Hz sine from ffmpeg's lavfi source, encoded at 64 kbit/s, so 3 seconds come to about
    // 24 KB.
    const auto run = platform::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=" + std::to_string(seconds), "-c:a",
                                           "libmp3lame", "-b:a", "64k", path.string()},
                                          platform::ProcessOutput::Capture, &error);
    // EXPECT rather than ASSERT, so the path is still returned; a failure prints ffmpeg's error
    // text.
    EXPECT_TRUE(run && run->exitCode == 0) << error;
    return path.string();
  }

  // The gate's upload: its values in the order the program sets them.
  std::unique_ptr<services::GenericHTTPClient> GateUpload(const std::string& file, const std::string& userSeq,
                                                          int slot, const std::string& webSession = "") {
    auto gate = std::make_unique<services::GenericHTTPClient>();
    services::GenericHTTPClient& client = *gate;
    client.AddTextField("", "tmp_contest_id");
    client.AddFileField(file, "exportfile");
    client.AddTextField(userSeq, "user_seq");
    client.AddNumberField("slot", slot);
    // Tags in the title check that the song page escapes it.
    client.AddTextField("Summer <b>Song</b>", "title");
    client.AddTextField(webSession, "websession");
    client.AddTextField("0", "songid");
    client.AddTextField("Rock", "jangre");
    client.AddTextField("", "worktitle");
    client.AddTextField("", "workbodytext");
    client.AddTextField("", "eventid");
    // The target address also travels as a field, as the gate sends it.
    client.AddTextField(ServiceUrl("/procfile/UploadUserSong.php"), "uploadurl");
    return gate;
  }
};

TEST_F(PublishRoutesTest, ASlotIsPublishedOnceAndGetsAPageWithAPlayableSong) {
  const int64_t seq = AddAccount("alice", "pw");
  const std::string session = LoggedInSession("alice", "pw");
  // Before any upload, slot 4 has no published song and the check answers "0".
  EXPECT_EQ(Gateway("MODE=EXPORT_CHECK&APP_SESSION_ID=" + session + "&SLOT_NUM=4"), "0");

  const std::string mp3 = MakeMp3();
  auto gate = GateUpload(mp3, std::to_string(seq), 4);
  ASSERT_TRUE(gate->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  const std::string songId = gate->Reply();
  // The reply is the new song's id, and the check on the same slot then returns that id.
  ASSERT_GT(std::stoll(songId), 0) << songId;
  EXPECT_EQ(Gateway("MODE=EXPORT_CHECK&APP_SESSION_ID=" + session + "&SLOT_NUM=4"), songId);

  auto client = Client();
  auto page = client.Get(("/song/" + songId).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The page carries a player that loads the song from /songs/<id>.mp3.
  EXPECT_NE(page->body.find("<audio controls preload=\"metadata\" src=\"/songs/" + songId + ".mp3\">"),
            std::string::npos);
  // The title shows escaped, and the raw tags do not appear anywhere on the page.
  EXPECT_NE(page->body.find("Summer &lt;b&gt;Song&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page->body.find("<b>Song</b>"), std::string::npos);

  // The stored song decodes as the MP3 that was sent.
  auto song = client.Get(("/songs/" + songId + ".mp3").c_str());
  ASSERT_TRUE(song);
  EXPECT_EQ(song->get_header_value("Content-Type"), "audio/mpeg");
  const auto served = std::filesystem::path(root_.path()) / "served.mp3";
  WriteFile(served, song->body);
  // ffprobe prints one codec name per stream with no header, so "mp3\n" means a single MP3 stream.
  const auto probe = platform::RunProcess({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                           "-of", "csv=p=0", served.string()},
                                          platform::ProcessOutput::Capture);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->output, "mp3\n");

  // Each of the three gateway pages must link to the new song's page; EXPORT is given an empty
  // EVENT_NUM.
  for (const std::string& query : {"MODE=MYRIFFBOX&APP_SESSION_ID=" + session,
                                   "MODE=EXPORT&APP_SESSION_ID=" + session + "&SONG_NUM=" + songId + "&EVENT_NUM=",
                                   std::string("MODE=TODAY_POPUP&APP_SESSION_ID=") + session}) {
    auto res = client.Get(("/APP/Gateway.php?" + query).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << query;
    EXPECT_NE(res->body.find("/song/" + songId), std::string::npos) << query;
  }
}

TEST_F(PublishRoutesTest, UploadsNeedTheUserAndAnMp3) {
  const int64_t seq = AddAccount("alice", "pw");
  const std::string mp3 = MakeMp3();
  // No program session and no web session: refused with a readable reason.
  auto gate = GateUpload(mp3, std::to_string(seq), 1);
  ASSERT_TRUE(gate->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  // The refusal comes back as reply text, not as a failed post.
  EXPECT_EQ(gate->Reply(), "Please log in again before publishing.");
  // The web session proves the user too.
  const auto web = service().accounts().StartWebSession(seq, now_);
  auto withWeb = GateUpload(mp3, std::to_string(seq), 1, web.id);
  ASSERT_TRUE(withWeb->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  EXPECT_GT(std::stoll(withWeb->Reply()), 0);

  const auto notMp3 = std::filesystem::path(root_.path()) / "song.wav";
  // A few bytes of a WAV header under a .wav name, sent with a valid web session.
  WriteFile(notMp3, "RIFF....WAVEfmt ");
  auto wrong = GateUpload(notMp3.string(), std::to_string(seq), 1, web.id);
  ASSERT_TRUE(wrong->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  EXPECT_EQ(wrong->Reply(), "The upload carries no MP3 file.");
}

// A site that takes songs of up to 12 KB (the request limit stays 64 KB).
class SmallSongsTest : public PublishRoutesTest {
 protected:
  // 12 KB songs under a 64 KB request limit let a song be too big while the request itself is
  // still accepted.
  server::ServiceOptions Options() const override {
    auto options = PublishRoutesTest::Options();
    options.accounts.songMaxBytes = 12 * 1024;
    return options;
  }
};

TEST_F(SmallSongsTest, AnOversizeSongIsRefusedWith413AndNotStored) {
  const int64_t seq = AddAccount("alice", "pw");
  const auto web = service().accounts().StartWebSession(seq, now_);
  const std::string large = MakeMp3(3);
  // A 3-second song is about 24 KB: over the 12 KB song limit but under the request limit, so the
  // 413 must come from the song limit.
  ASSERT_GT(std::filesystem::file_size(large), 12u * 1024);
  ASSERT_LT(std::filesystem::file_size(large), 60u * 1024);
  auto gate = GateUpload(large, std::to_string(seq), 2, web.id);
  // Post fails, and the HTTP status is read back through LastError.
  EXPECT_FALSE(gate->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  EXPECT_EQ(gate->LastError(), 413);
  // Nothing is stored, and slot 2 still has no published song.
  EXPECT_TRUE(service().accounts().SongsOf(seq).empty());
  EXPECT_EQ(Gateway("MODE=EXPORT_CHECK&APP_SESSION_ID=" + LoggedInSession("alice", "pw") + "&SLOT_NUM=2"), "0");

  // A song within the limit goes through.
  auto small = GateUpload(MakeMp3(1), std::to_string(seq), 2, web.id);
  ASSERT_TRUE(small->Post(ServiceUrl("/procfile/UploadUserSong.php")));
  EXPECT_GT(std::stoll(small->Reply()), 0);
}

TEST_F(PublishRoutesTest, WebGatewayForwardsOnlyToThisSite) {
  auto client = Client();
  // A path on this site is answered with a 303 redirect to that path.
  auto res = client.Get("/APP/Gateway.php?id=alice&req=/zb/contest_list.php");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/zb/contest_list.php");
  // Protocol-relative, absolute and percent-encoded double-slash targets are all refused with 400.
  for (const char* target : {"//evil.example/", "http://evil.example/", "%2F%2Fevil"}) {
    auto away = client.Get((std::string("/APP/Gateway.php?id=alice&req=") + target).c_str());
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 400) << target;
  }
  // Unknown song ids give 404 for both the page and the file.
  EXPECT_EQ(client.Get("/song/999")->status, 404);
  EXPECT_EQ(client.Get("/songs/999.mp3")->status, 404);
  // The contest answer does not check the session ids: "0|" when no contest is set, then id and
  // file after PutContest.
  EXPECT_EQ(Gateway("MODE=CURRENT_CONTEST&APP_SESSION_ID=x&WEB_SESSION_ID=y"), "0|");
  service().store().PutContest(7, "contest7.rbw");
  EXPECT_EQ(Gateway("MODE=CURRENT_CONTEST&APP_SESSION_ID=x&WEB_SESSION_ID=y"), "7|contest7.rbw");
}

}  // namespace
}  // namespace server_testing
