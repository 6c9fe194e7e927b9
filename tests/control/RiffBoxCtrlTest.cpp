// The control in this process (its static library, not the shared object):
// what the browser tests cannot reach from outside, read from the view
// server the way a page would.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "control/CMsgDlg.h"
#include "control/CProgressDlg.h"
#include "control/CRiffBoxCtrl.h"
#include "control/SaveChangesCheck.h"
#include "control/ViewServer.h"
#include "engine/CEngineMain.h"
#include "engine/ContestState.h"
#include "engine/EngineMessages.h"
#include "platform/EventLoop.h"
#include "server/ServiceFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class RiffBoxCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ExtraOptions is written right after the OPTIONS lines, so a subclass's keys land in that
    // section; every line ends in CRLF.
    const fs::path program = folder_.path();
    // The QLN package, with its movies read from loose files (folder mode),
    // where the message movie stands in for the song popups.
    std::ofstream(program / "config.ini")
        << "[GENERAL]\r\nlanguage=0\r\n[OPTIONS]\r\nSoundOutput=nosound\r\nSkinFolderMode=1\r\n" << ExtraOptions();
    fs::create_directories(program / "kor_ini");
    fs::copy_file(fs::path(RIFFBOX_BINARY_DIR) / "bin/QLN.rbs", program / "QLN.rbs");
    fs::create_directories(program / "QLN");
    for (const auto& entry : fs::directory_iterator(fs::path(RIFFBOX_BINARY_DIR) / "movies"))
      fs::copy_file(entry.path(), program / "QLN" / entry.path().filename());
    for (const char* popup : {"popup_new.html", "popup_load.html", "popup_save.html"})
      fs::copy_file(program / "QLN/message.html", program / "QLN" / popup, fs::copy_options::overwrite_existing);
    ::setenv("XDG_DOCUMENTS_DIR", (program / "documents").c_str(), 1);
    // Autosaved songs stay in the test's folder.
    ::setenv("XDG_STATE_HOME", (program / "state").c_str(), 1);
    control::ControlSite site;
    site.loop = &loop_;
    site.programFolder = program.string();
    control_ = std::make_unique<control::CRiffBoxCtrl>(site);
    ASSERT_TRUE(control_->Create()) << control_->LastError();
    // An empty site name is accepted and selects QLN, as a later test checks. The session is
    // opened only after the control and its shell exist.
    ASSERT_TRUE(control_->SetServiceSiteName("")) << control_->LastError();
    OpenSession();
  }
  // This destroys the control while the loop it was given still exists. A test may already have
  // reset it, and reset on an empty unique_ptr does nothing.
  void TearDown() override { control_.reset(); }
  // More OPTIONS lines of the program's config.ini.
  virtual std::string ExtraOptions() const { return ""; }

  void OpenSession() {
    const std::string url = control_->ShellAddress();
    port_ = std::stoi(url.substr(url.rfind(':') + 1));
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Get(url.substr(url.find("/open")).c_str());
    ASSERT_TRUE(result);
    // The secret comes in the redirect's fragment.
    const std::string location = result->get_header_value("Location");
    // The secret follows "#<session parameter>=" in Location; if the marker is missing, setup
    // fails and shows the address.
    const std::string marker = std::string("#") + control::ViewServer::kSessionParameter + "=";
    const size_t at = location.find(marker);
    ASSERT_NE(at, std::string::npos) << location;
    session_ = location.substr(at + marker.size());
  }

  // Every push queued for the view so far, in order: the event stream is read
  // until it stays quiet, while this (the UI) thread keeps dispatching.
  std::vector<std::string> PushesTo(const std::string& viewId) {
    const std::string stream = EventStream(viewId);
    std::vector<std::string> names;
    // Each match of name="Flash_ is cut after its six-character name=" prefix, so an entry runs
    // from Flash_ to the closing quote. The ++at moves past the current match.
    for (size_t at = 0; (at = stream.find("name=\"Flash_", at)) != std::string::npos; ++at)
      names.push_back(stream.substr(at + 6, stream.find('"', at + 6) - at - 6));
    return names;
  }

  // A reader thread holds the events request open with a half-second timeout while this thread
  // dispatches. Only a posted task marks it done, so done is never touched off this thread.
  std::string EventStream(const std::string& viewId) {
    std::string stream;
    bool done = false;
    std::thread reader([&] {
      httplib::Client client("127.0.0.1", port_);
      client.set_read_timeout(0, 500000);
      client.Get(("/view/" + viewId + "/events").c_str(), {{control::ViewServer::kSessionHeader, session_}}, [&](const char* data, size_t length) {
        stream.append(data, length);
        return true;
      });
      loop_.PostTask([&] { done = true; });
    });
    loop_.RunUntil([&] { return done; }, std::chrono::seconds(10));
    reader.join();
    return stream;
  }

  // A UI request from the view's page, sent while the UI thread dispatches;
  // returns the reply body.
  std::string Invoke(const std::string& viewId, const std::string& name) {
    bool done = false;
    std::string reply;
    std::thread page([&] {
      httplib::Client client("127.0.0.1", port_);
      auto result =
          client.Post(("/view/" + viewId + "/invoke").c_str(), {{control::ViewServer::kSessionHeader, session_}},
                      "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments></arguments></invoke>",
                      "application/xml");
      // A failed request leaves the reply empty.
      if (result) reply = result->body;
      loop_.PostTask([&] { done = true; });
    });
    loop_.RunUntil([&] { return done; }, std::chrono::seconds(10));
    page.join();
    return reply;
  }

  // The state goes to the core's window as the message parameter, and ProcessPending delivers it
  // at once so its pushes are queued before they are read. In the first test, 0, 1 and 2 become
  // Flash_PreplayLoad, Flash_PreplayPlay and Flash_PreplayStop.
  void PostPreviewState(int state) {
    loop_.Post(control_->core()->Window(), engine::WM_ENGINE_PREVIEWSTATE, static_cast<uintptr_t>(state));
    loop_.ProcessPending();
  }

  testing_support::TempDir folder_;
  platform::EventLoop loop_;
  std::unique_ptr<control::CRiffBoxCtrl> control_;
  int port_ = 0;
  std::string session_;
};

TEST_F(RiffBoxCtrlTest, PreviewStateGoesToTheMainViewOnlyWhileNoSongPopupIsOpen) {
  PostPreviewState(1);
  EXPECT_THAT(PushesTo("main"), ElementsAre("Flash_PreplayPlay"));

  ASSERT_TRUE(control_->core()->Host().OpenSongPopup(3));
  ASSERT_NE(control_->openPopup(), nullptr);
  const std::string popupView = control_->openPopup()->view().id();
  PostPreviewState(0);
  PostPreviewState(1);
  PostPreviewState(2);
  // Each read returns only the pushes queued since the previous one. So the earlier PreplayPlay is
  // not seen again, and the main view gets nothing while the popup is open.
  EXPECT_THAT(PushesTo("main"), ElementsAre());
  EXPECT_THAT(PushesTo(popupView), ElementsAre("Flash_PreplayLoad", "Flash_PreplayPlay", "Flash_PreplayStop"));

  control_->core()->Host().CloseSongPopup();
  EXPECT_EQ(control_->openPopup(), nullptr);
  // Once the popup is closed, pushes go back to the main view.
  PostPreviewState(2);
  EXPECT_THAT(PushesTo("main"), ElementsAre("Flash_PreplayStop"));
}

TEST_F(RiffBoxCtrlTest, ASecondSongPopupReplacesTheFirst) {
  ASSERT_TRUE(control_->core()->Host().OpenSongPopup(1));
  const std::string first = control_->openPopup()->view().id();
  ASSERT_TRUE(control_->core()->Host().OpenSongPopup(2));
  EXPECT_NE(control_->openPopup()->view().id(), first);
  // The shell's own event stream lists the frames. A shell without an address yields an empty
  // string, so the next assertion fails.
  const std::string frames = control_->ShellAddress().empty() ? std::string() : EventStream("shell");
  // Only the last frames push reflects the current state, so the first popup's id must be gone
  // from it and the second's must be present.
  const size_t last = frames.rfind("\"frames\"");
  ASSERT_NE(last, std::string::npos);
  EXPECT_THAT(frames.substr(last), Not(HasSubstr("\"" + first + "\"")));
  EXPECT_THAT(frames.substr(last), HasSubstr("\"" + control_->openPopup()->view().id() + "\""));
  EXPECT_FALSE(control_->core()->Host().OpenSongPopup(4)) << "type 4 closes, it does not open";
}

TEST_F(RiffBoxCtrlTest, PropertiesArePersistedUnderTheirNames) {
  control_->SetFlashUIFile("/opt/riffbox/QLN/riffbox.html");
  control_->SetFlashMsgFile("/opt/riffbox/QLN/message.html");
  control_->SetUserID("someone");
  control_->SetUserID("two\nlines");  // would break the settings line: not written
  // Destroying the control writes its properties into config.ini under [RiffBoxCtrl]. The rejected
  // two-line id leaves "someone" in place.
  control_.reset();

  std::ifstream in(fs::path(folder_.path()) / "config.ini");
  const std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(config, HasSubstr("[RiffBoxCtrl]"));
  EXPECT_THAT(config, HasSubstr("PropertySetVersion=1.0"));
  EXPECT_THAT(config, HasSubstr("UserID=someone"));

  // A second control on the same folder reads the values back.
  control::ControlSite site;
  site.loop = &loop_;
  site.programFolder = folder_.path();
  control::CRiffBoxCtrl again(site);
  EXPECT_EQ(again.GetFlashUIFile(), "/opt/riffbox/QLN/riffbox.html");
  EXPECT_EQ(again.GetFlashMsgFile(), "/opt/riffbox/QLN/message.html");
  EXPECT_EQ(again.GetUserID(), "someone");
}

TEST_F(RiffBoxCtrlTest, ScriptingMembersWithoutEffectAnswerTrue) {
  EXPECT_TRUE(control_->Login("someone", "secret"));
  EXPECT_TRUE(control_->DoLogin("ignored.swf"));
  EXPECT_TRUE(control_->SetUserInfo("example.org", "someone", "Some One"));
}

TEST_F(RiffBoxCtrlTest, SiteNameSelectsTheEditionAndItsMoviePaths) {
  EXPECT_EQ(control_->siteName(), "QLN") << "an empty site name selects QLN";
  EXPECT_FALSE(control_->englishEdition());
  EXPECT_TRUE(control_->core()->PartLimitApplies());
  EXPECT_THAT(Invoke("main", "App_GetProgramID"), HasSubstr("<string>0</string>"));
  // The English package is copied into the program folder before switching to it, as QLN.rbs was
  // in setup.
  fs::copy_file(fs::path(RIFFBOX_BINARY_DIR) / "bin/QLNENG.rbs", fs::path(folder_.path()) / "QLNENG.rbs");
  ASSERT_TRUE(control_->SetServiceSiteName("QLNENG")) << control_->LastError();
  EXPECT_TRUE(control_->englishEdition());
  // Switching also moves the UI movie path to the site's folder of the same name.
  EXPECT_EQ(control_->GetFlashUIFile(), folder_.path() + "/QLNENG/riffbox.html");
  // The core learns the edition too: no part or track limit, and the
  // program id the movies ask for.
  EXPECT_EQ(control_->core()->SiteCode(), "QLNENG");
  EXPECT_FALSE(control_->core()->PartLimitApplies());
  // The program id the main view gets is 0 for QLN and 1 for QLNENG.
  EXPECT_THAT(Invoke("main", "App_GetProgramID"), HasSubstr("<string>1</string>"));
  ASSERT_TRUE(control_->SetServiceSiteName("QLN")) << control_->LastError();
  EXPECT_TRUE(control_->core()->PartLimitApplies()) << "back in the Korean edition";
}

TEST_F(RiffBoxCtrlTest, ProgressDialogShowsStepAndPercentAndReportsCancel) {
  // FormatProgress caps the percent at 100, so 130 shows as "Encoding 100%".
  EXPECT_EQ(CProgressDlg::FormatProgress("Saving", 42), "Saving 42%");
  EXPECT_EQ(CProgressDlg::FormatProgress("Encoding", 130), "Encoding 100%");

  int cancels = 0;
  CProgressDlg dialog(control_->dialogHost(), CProgressDlg::Kind::kExport, "Export");
  dialog.Open([&] { ++cancels; });
  dialog.SetStep("(2/3)");
  dialog.SetProgress("Encoding", 50);
  const std::string stream = EventStream(dialog.view().id());
  const size_t last = stream.rfind("Flash_SetProgressState");
  ASSERT_NE(last, std::string::npos);
  EXPECT_THAT(stream.substr(last), HasSubstr("<string>Export</string><string>(2/3)</string>"
                                             "<string>Encoding 50%</string><number>50</number>"));
  // Cancel arrives as an invoke from the dialog's own view. After Close, the same invoke no longer
  // reaches the callback.
  Invoke(dialog.view().id(), "App_ProgressCancel");
  EXPECT_EQ(cancels, 1);
  dialog.Close();
  Invoke(dialog.view().id(), "App_ProgressCancel");
  EXPECT_EQ(cancels, 1) << "a closed dialog reports nothing";
}

// The control whose message server is the reference service.
class RiffBoxCtrlServiceTest : public RiffBoxCtrlTest {
 protected:
  // The service is started before the base setup because ExtraOptions, called while config.ini is
  // written, reads its port. With port 0, that port is read back from the running service.
  void SetUp() override {
    server::ServiceOptions options;
    options.contentFolder = (fs::path(serviceFolder_.path()) / "pack").string();
    options.dataFolder = (fs::path(serviceFolder_.path()) / "data").string();
    fs::create_directories(options.contentFolder);
    options.port = 0;
    options.threads = 4;
    options.presencePort = -1;
    options.accounts.hashCost = server::PasswordHashCost::Minimum();
    service_ = std::make_unique<server_testing::RunningService>(options);
    RiffBoxCtrlTest::SetUp();
  }
  void TearDown() override {
    // The control goes before the service it talks to.
    RiffBoxCtrlTest::TearDown();
    service_.reset();
  }
  std::string ExtraOptions() const override {
    return "RIFFBOX_DB_URL=127.0.0.1\r\nRIFFBOX_PORT=" + std::to_string(service_->port()) + "\r\n";
  }

  testing_support::TempDir serviceFolder_;
  std::unique_ptr<server_testing::RunningService> service_;
};

TEST_F(RiffBoxCtrlServiceTest, LauncherEventIdAsksTheServiceForTheCurrentContest) {
  service_->service().store().PutContest(11, "older.rbw");
  service_->service().store().PutContest(12, "newest.rbw");
  const engine::ContestState& contest = *control_->contest();
  // No contest is known until the launcher's event id triggers an ask.
  EXPECT_EQ(contest.CurrentContest(), "");

  // The event id is stored at once, but the answer arrives later through the loop. RunUntil
  // dispatches for up to 30 s until one answer is counted, and the newer stored contest, 12, wins
  // over 11.
  control_->LuncherEventID("77", "");
  EXPECT_EQ(contest.EventId(), "77");
  ASSERT_TRUE(loop_.RunUntil([&] { return contest.Answers() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(contest.CurrentContest(), "12");
  EXPECT_EQ(contest.LastSeenContest(), "12");

  // Asked again while an ask is under way: the newest ask is answered too.
  service_->service().store().PutContest(13, "next.rbw");
  // Of the two asks in a row, the later event id is kept, and the newest contest, 13, is reported
  // once the answers are in.
  control_->LuncherEventID("78", "");
  control_->LuncherEventID("79", "");
  ASSERT_TRUE(loop_.RunUntil([&] { return contest.CurrentContest() == "13"; }, std::chrono::seconds(30)));
  EXPECT_EQ(contest.LastSeenContest(), "13");
  EXPECT_EQ(contest.EventId(), "79");
}

TEST(ContestStateTest, TheFirstFieldCountsOnlyAsADecimalNumber) {
  struct Case {
    const char* reply;
    std::optional<std::string> number;
  };
  // Only a non-empty run of decimal digits counts: the field before the first '|', or the whole
  // reply when there is no '|'. Empty, signed, mixed or spaced fields give no number, and so does
  // the 19-digit value.
  for (const Case& c : std::vector<Case>{{"12|newest.rbw", "12"},
                                         {"0|", "0"},
                                         {"7", "7"},
                                         {"", std::nullopt},
                                         {"|x", std::nullopt},
                                         {"12a|x", std::nullopt},
                                         {"-1|x", std::nullopt},
                                         {"1 OR 1|x", std::nullopt},
                                         {"1234567890123456789|x", std::nullopt}})
    EXPECT_EQ(engine::ContestState::ContestNumberOf(c.reply), c.number) << c.reply;
}

// A message server that takes the connection and never answers.
class SilentServer {
 public:
  // Binding port 0 on loopback lets the kernel choose a port, which getsockname reads back. The
  // socket listens with a backlog of 16, but nothing ever accepts or answers, so clients connect
  // and then wait.
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Any failed step throws rather than leaving a server without a port.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no silent server");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class RiffBoxCtrlSilentServerTest : public RiffBoxCtrlTest {
 protected:
  std::string ExtraOptions() const override {
    return "RIFFBOX_DB_URL=127.0.0.1\r\nRIFFBOX_PORT=" + std::to_string(silent_.port()) + "\r\n";
  }
  // As a member it is built with the fixture, before SetUp writes config.ini, so ExtraOptions can
  // give its port.
  SilentServer silent_;
};

TEST_F(RiffBoxCtrlSilentServerTest, ASilentServerHoldsNeitherTheUiNorTheClose) {
  using Clock = std::chrono::steady_clock;
  const engine::ContestState& contest = *control_->contest();
  const Clock::time_point asked = Clock::now();
  control_->LuncherEventID("77", "");
  // The ask must return within 2 s even though the server never replies. No answer may then be
  // counted in the next 1.5 s of dispatching.
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2)) << "the request must not run on the UI thread";
  EXPECT_FALSE(loop_.RunUntil([&] { return contest.Answers() > 0; }, std::chrono::milliseconds(1500)));

  const Clock::time_point closing = Clock::now();
  // Destroying the control with the request still pending must finish within 8 s.
  control_.reset();
  EXPECT_LT(Clock::now() - closing, std::chrono::seconds(8)) << "closing waits for the silent server";
}

TEST(SaveChangesCheckTest, SongFilesNeverReplaceAnotherFile) {
  testing_support::TempDir dir;
  const std::string folder = dir.path();
  // Nothing exists yet, so the plain title plus .rbw is free.
  EXPECT_EQ(control::UnusedSongFilePath(folder, "My song"), folder + "/My song.rbw");
  std::ofstream(folder + "/My song.rbw") << "x";
  std::ofstream(folder + "/My song (2).rbw") << "x";
  // With the plain name and "(2)" both taken, the first free number is 3.
  EXPECT_EQ(control::UnusedSongFilePath(folder, "My song"), folder + "/My song (3).rbw");
  // An empty title falls back to "RiffBox song".
  EXPECT_EQ(control::UnusedSongFilePath(folder, ""), folder + "/RiffBox song.rbw");
  // Slashes become underscores, but unlike export names, the leading dots stay.
  EXPECT_EQ(control::UnusedSongFilePath(folder, "../up/and/away"), folder + "/.._up_and_away.rbw");
}

}  // namespace
