// Publishing a saved slot: the export check, the render into the cache
// folder, the gate loaded from its library with the values in order, the
// upload to a real upload route on loopback, and the song's page opened.
// The refusals (nothing to publish, not saved, no login), a song already on
// the site, and a cancelled render or upload leave no file and no song.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "TempDir.h"
#include "export/PublishFlow.h"
#include "gate/TestUploadWindow.h"
#include "gate/UploadSite.h"

namespace {

using namespace exporting;

// PublishHost that answers from public fields the tests set, and records each call it receives, so
// a test can steer one step of the flow and check what was asked of the host.
class FakeHost : public PublishHost {
 public:
  FakeHost(platform::EventLoop& loop, gate_test::UploadSite& site, std::string cache)
      : window(loop), site_(site), cache_(std::move(cache)) {}

  int PartCount() const override { return parts; }
  int TrackCount() const override { return tracks; }
  bool SongChangedSinceSave() const override { return changed; }
  int CurrentSlot() const override { return slot; }
  std::string SongTitle() const override { return "Night Drive"; }
  std::string SongGenre() const override { return "Dance"; }
  void StopPlayback() override { ++stops; }
  // exportHost is the loopback UploadSite's base, so the flow's upload reaches that site.
  PublishSession Session() const override {
    PublishSession session;
    session.appSessionId = appSession;
    session.webSessionId = "WEB-9";
    session.userSeq = "42";
    session.gatewayPath = "http://msg/Gateway.php";
    session.appGatewayPath = "http://web/Gateway.php";
    session.exportHost = site_.Base();
    session.eventNumber = "7";
    return session;
  }
  std::string SiteCode() const override { return siteCode; }
  std::string SiteArea() const override { return siteArea; }
  bool LoadSlot(int number) override {
    loadedSlots.push_back(number);
    slot = number;
    return true;
  }
  // Each request is recorded as its URL plus " #tag" and answered with checkReply. Per the tests,
  // "0" leads to a render and upload, "12" makes the flow open song 12 directly, and "" gives
  // CheckFailed.
  std::string Request(const std::string& url, int tag) override {
    requests.push_back(url + " #" + std::to_string(tag));
    return checkReply;
  }
  // Writes "ID3" followed by renderBytes filler bytes at the given path and notes that the file
  // existed. The tests later expect the flow to have removed it. With renderOk false, nothing is
  // written and false is returned.
  bool RenderWithExportDialog(const std::string& path) override {
    rendered.push_back(path);
    if (!renderOk) return false;
    std::ofstream(path, std::ios::binary) << "ID3" << std::string(renderBytes, 'x');
    renderedExisted = std::filesystem::exists(path);
    return true;
  }
  // Errors are recorded as key/state, for example "3102/5000".
  void ShowError(const settings::MessageKey& key, int state) override {
    errors.push_back(std::string(key.key) + "/" + std::to_string(state));
  }
  void ShowMessageBox(const std::string& title, const std::string& text) override { boxes.push_back(title + ":" + text); }
  void CloseLoginOrMessageDialog() override { ++dialogsClosed; }
  gate::UploadWindow& GateWindow() override { return window; }
  void OpenInBrowser(const std::string& url) override { opened.push_back(url); }
  std::string ModuleFolder() const override { return moduleFolder; }
  std::string CacheFolder() const override { return cache_; }
  void Pause(int) override {}

  gate_test::TestUploadWindow window;
  // 1 MiB, so the upload is sent in many pieces.
  std::size_t renderBytes = 1 << 20;  // an upload of many pieces, so a cancel lands half-way
  int parts = 4, tracks = 3, slot = 5, stops = 0, dialogsClosed = 0;
  bool changed = false, renderOk = true, renderedExisted = false;
  // Folder holding the gate library. Pointing it at "/nonexistent" gives NoGate.
  std::string moduleFolder = std::string(RIFFBOX_BINARY_DIR) + "/bin";
  std::string appSession = "APP-1", siteCode = "QLN", siteArea = "0", checkReply = "0";
  std::vector<int> loadedSlots;
  std::vector<std::string> requests, rendered, errors, boxes, opened;

 private:
  gate_test::UploadSite& site_;
  std::string cache_;
};

class PublishFlowTest : public ::testing::Test {
 protected:
  bool CacheIsEmpty() const { return std::filesystem::is_empty(cache); }

  testing_support::TempDir dir;
  std::string cache = dir.File("cache");
  platform::EventLoop loop;
  gate_test::UploadSite site;
  // Members initialise in declaration order, so cache is already set when the comma expression
  // creates that folder, before FakeHost receives its path.
  FakeHost host{loop, site, (std::filesystem::create_directories(cache), cache)};
  // Declared after host, so the flow is built on a complete host.
  CPublishFlow flow{host};
};

TEST_F(PublishFlowTest, PublishesASavedSlotAndOpensTheSongsPage) {
  ASSERT_EQ(flow.PublishSong(PublishForm::Korean), PublishResult::Published);
  EXPECT_EQ(host.stops, 1);
  // Exactly one export check is made, with the session and slot in the query and tag 10101.
  EXPECT_EQ(host.requests, std::vector<std::string>{"http://msg/Gateway.php?MODE=EXPORT_CHECK&APP_SESSION_ID=APP-1&SLOT_NUM=5 #10101"});
  ASSERT_EQ(host.rendered.size(), 1u);
  // The render goes into the host's cache folder.
  EXPECT_EQ(std::filesystem::path(host.rendered[0]).parent_path(), cache);
  EXPECT_TRUE(host.renderedExisted);

  EXPECT_EQ(site.FieldNames(), (std::vector<std::string>{"tmp_contest_id", "exportfile", "user_seq", "slot", "title",
                                                          "websession", "songid", "jangre", "worktitle",
                                                          "workbodytext", "uploadurl"}));
  const auto fields = site.Fields();
  const std::string& sent = site.Field(fields, "exportfile")->content;
  // Three bytes of "ID3" plus renderBytes: the whole rendered file is sent.
  EXPECT_EQ(sent.size(), 3 + host.renderBytes);
  EXPECT_EQ(sent.substr(0, 3), "ID3");
  EXPECT_EQ(site.Field(fields, "slot")->content, "5");
  EXPECT_EQ(site.Field(fields, "websession")->content, "WEB-9");
  EXPECT_EQ(site.Field(fields, "songid")->content, "0");
  EXPECT_EQ(host.opened,
            std::vector<std::string>{"http://web/Gateway.php?MODE=EXPORT&APP_SESSION_ID=APP-1&SONG_NUM=4711&EVENT_NUM=7"});
  // After publishing, the cache folder must be empty again.
  EXPECT_TRUE(CacheIsEmpty()) << "the rendered file is gone";
}

TEST_F(PublishFlowTest, TheEnglishFormSendsTheEventAndNamesTheService) {
  ASSERT_EQ(flow.PublishSong(PublishForm::English), PublishResult::Published);
  const auto names = site.FieldNames();
  ASSERT_GE(names.size(), 2u);
  // In the English form, eventid arrives second to last.
  EXPECT_EQ(names[names.size() - 2], "eventid");
  EXPECT_EQ(site.Field(site.Fields(), "eventid")->content, "7");
  EXPECT_EQ(host.opened, std::vector<std::string>{
                             "http://web/Gateway.php?MODE=EXPORT&SERVICE=&APP_SESSION_ID=APP-1&SONG_NUM=4711&EVENT_NUM=7"});
}

TEST_F(PublishFlowTest, ASongAlreadyOnTheSiteIsNeitherRenderedNorSentAgain) {
  // A nonzero reply is treated as the song's existing number on the site.
  host.checkReply = "12";
  ASSERT_EQ(flow.PublishSong(PublishForm::Korean), PublishResult::Published);
  EXPECT_TRUE(host.rendered.empty());
  EXPECT_EQ(site.Uploads(), 0);
  // The gate window is never shown, since there is nothing to upload.
  EXPECT_TRUE(host.window.shown.empty());
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_NE(host.opened[0].find("SONG_NUM=12&"), std::string::npos);
}

TEST_F(PublishFlowTest, StopsLeaveNoFileAndPublishNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&, gate_test::UploadSite&)> set;
    PublishResult result;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"no parts", [](FakeHost& h, auto&) { h.parts = 0; }, PublishResult::NothingToPublish, {}},
      {"no tracks", [](FakeHost& h, auto&) { h.tracks = 0; }, PublishResult::NothingToPublish, {}},
      {"changed since saved", [](FakeHost& h, auto&) { h.changed = true; }, PublishResult::NotSaved, {"3102/5000"}},
      {"no slot", [](FakeHost& h, auto&) { h.slot = 0; }, PublishResult::NotSaved, {"3102/5000"}},
      {"check unanswered", [](FakeHost& h, auto&) { h.checkReply = ""; }, PublishResult::CheckFailed, {}},
      {"render cancelled", [](FakeHost& h, auto&) { h.renderOk = false; }, PublishResult::RenderStopped, {}},
      {"no gate library", [](FakeHost& h, auto&) { h.moduleFolder = "/nonexistent"; }, PublishResult::NoGate, {}},
      {"upload cancelled half-way", [](FakeHost& h, auto&) { h.window.cancelAtPercent = 1; },
       PublishResult::UploadStopped, {}},
      {"upload refused", [](FakeHost&, gate_test::UploadSite& s) { s.Answer("quota exceeded"); },
       PublishResult::UploadStopped, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host per case keeps records from earlier cases out. The site and cache are shared,
    // so every case must leave the cache empty.
    FakeHost fresh(loop, site, cache);
    // Resets the site's answer, which the "upload refused" case replaces.
    site.Answer("4711");
    // Applies the one change that this case tests.
    c.set(fresh, site);
    CPublishFlow publish(fresh);
    EXPECT_EQ(publish.PublishSong(PublishForm::Korean), c.result);
    EXPECT_EQ(fresh.errors, c.errors);
    // No stopping case opens the song's page.
    EXPECT_TRUE(fresh.opened.empty());
    EXPECT_TRUE(CacheIsEmpty());
  }
}

TEST_F(PublishFlowTest, TheHostingPageStartsAPublicationForTheTimer) {
  // A value not of the form "EXPORT<slot>" loads nothing and queues nothing.
  flow.SetExportSlot("LOADSLOT:3");
  EXPECT_TRUE(host.loadedSlots.empty());
  EXPECT_EQ(flow.PendingAction(), "");

  // Loads slot 3, closes the dialog and queues "EXPORT". The export check waits for the timer.
  flow.SetExportSlot("EXPORT3");
  EXPECT_EQ(host.loadedSlots, std::vector<int>{3});
  EXPECT_EQ(host.dialogsClosed, 1);
  EXPECT_EQ(flow.PendingAction(), "EXPORT");
  EXPECT_TRUE(host.requests.empty()) << "nothing before the timer";
  flow.OnTimer();
  EXPECT_EQ(flow.PendingAction(), "");
  EXPECT_EQ(host.opened.size(), 1u);
  // The second tick finds nothing queued, so there is one publication per request.
  flow.OnTimer();
  EXPECT_EQ(host.opened.size(), 1u) << "one publication per request";

  // Other sites do nothing on the tick; without a login the request is refused.
  host.siteCode = "SORA";
  flow.SetExportSlot("EXPORT4");
  flow.OnTimer();
  EXPECT_EQ(host.requests.size(), 1u);
  // An empty app session means no login, and the request is refused with 1004/5000 before anything
  // is queued.
  host.appSession = "";
  flow.SetExportSlot("EXPORT6");
  EXPECT_EQ(host.errors, std::vector<std::string>{"1004/5000"});
  EXPECT_EQ(flow.PendingAction(), "");
}

}  // namespace
