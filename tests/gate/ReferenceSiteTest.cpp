// Publishing to the reference service: the export check and the upload go to
// a real riffbox-service on loopback, the gate is the built GateQLN.so, and
// the published song is found on the site's page with a playable file of the
// length that was rendered; publishing the slot again sends nothing.
#include <gtest/gtest.h>

#include "TestUploadWindow.h"
#include "export/PublishFlow.h"
#include "platform/Process.h"
#include "server/AccountFixture.h"

namespace gate_test {
namespace {

// The program's side of the publication with the real service requests; the
// render is an MP3 of a known length made by ffmpeg.
class ServiceHost : public exporting::PublishHost {
 public:
  ServiceHost(platform::EventLoop& loop, const services::ServiceContext& context) : window(loop), context_(context) {}

  int PartCount() const override { return 2; }
  int TrackCount() const override { return 2; }
  bool SongChangedSinceSave() const override { return false; }
  int CurrentSlot() const override { return 4; }
  std::string SongTitle() const override { return "Reference Song"; }
  std::string SongGenre() const override { return "Rock"; }
  void StopPlayback() override {}
  exporting::PublishSession Session() const override { return session; }
  std::string SiteCode() const override { return "QLN"; }
  std::string SiteArea() const override { return "0"; }
  bool LoadSlot(int) override { return true; }
  std::string Request(const std::string& url, int tag) override { return services::ServiceRequest(context_, url, tag); }
  bool RenderWithExportDialog(const std::string& path) override {
    ++renders;
    const auto run = platform::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=330:duration=3", "-c:a", "libmp3lame", "-b:a", "128k",
                                           "-f", "mp3", path},
                                          platform::ProcessOutput::Capture);
    return run && run->exitCode == 0;
  }
  void ShowError(const settings::MessageKey& key, int) override { errors.push_back(std::string(key.key)); }
  void ShowMessageBox(const std::string&, const std::string& text) override { errors.push_back(text); }
  void CloseLoginOrMessageDialog() override {}
  gate::UploadWindow& GateWindow() override { return window; }
  void OpenInBrowser(const std::string& url) override { opened.push_back(url); }
  std::string ModuleFolder() const override { return std::string(RIFFBOX_BINARY_DIR) + "/bin"; }
  std::string CacheFolder() const override { return cache; }
  void Pause(int) override {}

  TestUploadWindow window;
  exporting::PublishSession session;
  std::string cache;
  int renders = 0;
  std::vector<std::string> errors, opened;

 private:
  const services::ServiceContext& context_;
};

class ReferenceSiteTest : public server_testing::AccountTest {};

TEST_F(ReferenceSiteTest, APublishedSlotHasItsPageAndAPlayableSong) {
  const int64_t seq = AddAccount("bob", "pw");
  platform::EventLoop loop;
  ServiceHost host(loop, context_);
  host.session.appSessionId = LoggedInSession("bob", "pw");
  host.session.userSeq = std::to_string(seq);
  host.session.gatewayPath = "127.0.0.1/Gateway.php";
  host.session.appGatewayPath = ServiceUrl("/APP/Gateway.php");
  host.session.exportHost = ServiceUrl("");
  host.cache = (std::filesystem::path(root_.path()) / "cache").string();
  std::filesystem::create_directories(host.cache);

  exporting::CPublishFlow flow(host);
  ASSERT_EQ(flow.PublishSong(exporting::PublishForm::Korean), exporting::PublishResult::Published);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(host.window.boxes.empty());
  EXPECT_TRUE(std::filesystem::is_empty(host.cache)) << "the rendered file is gone";
  const std::string songId = Gateway("MODE=EXPORT_CHECK&APP_SESSION_ID=" + host.session.appSessionId + "&SLOT_NUM=4");
  ASSERT_GT(std::stoll(songId), 0) << songId;
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_NE(host.opened[0].find("SONG_NUM=" + songId + "&"), std::string::npos) << host.opened[0];

  // The page the browser is sent to names the song and plays its file.
  auto client = Client();
  const std::string page = host.opened[0].substr(ServiceUrl("").size());
  auto res = client.Get(page.c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("Reference Song"), std::string::npos);
  EXPECT_NE(res->body.find("/songs/" + songId + ".mp3"), std::string::npos);
  auto song = client.Get(("/songs/" + songId + ".mp3").c_str());
  ASSERT_TRUE(song);
  const auto served = std::filesystem::path(root_.path()) / "served.mp3";
  server_testing::WriteFile(served, song->body);
  const auto probe = platform::RunProcess({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                           "csv=p=0", served.string()},
                                          platform::ProcessOutput::Capture);
  ASSERT_TRUE(probe);
  EXPECT_NEAR(std::atof(probe->output.c_str()), 3.0, 0.1);

  // Again: the site already has it, so nothing is rendered or sent.
  ASSERT_EQ(flow.PublishSong(exporting::PublishForm::Korean), exporting::PublishResult::Published);
  EXPECT_EQ(host.renders, 1);
  EXPECT_EQ(host.window.shown.size(), 1u);
  EXPECT_NE(host.opened.back().find("SONG_NUM=" + songId + "&"), std::string::npos);
}

}  // namespace
}  // namespace gate_test
