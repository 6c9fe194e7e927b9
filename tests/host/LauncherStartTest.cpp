// The dialog start sequence and the window messages, against a control that
// records the scripting calls, in real program folders with config.ini and
// a stand-in updater.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RecordingControl.h"
#include "TempDir.h"
#include "host/CRiffBoxUIApp.h"
#include "host/CRiffBoxUIDlg.h"
#include "host/HandoverFiles.h"
#include "host/HostEdition.h"
#include "platform/IniFile.h"

namespace host {
namespace {

using host_test::ControlAnswers;
using host_test::RecordingControl;
using host_test::RecordingView;
using testing_support::TempDir;

// Creates missing parent folders first, so a path like eng_ini/msg.ini or
// Apps/RiffBoxEng/config.ini can be written in one call.
void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Polls every 20 ms for up to 10 s until the file has a first line, and returns nullopt if none
// appears in time.
std::optional<std::string> WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string line;
    if (in && std::getline(in, line)) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// One launcher window over a program folder (named as the test asks).
class Launcher {
 public:
  // Lays out a program folder and a tmp folder under a fresh TempDir. It seeds config.ini with
  // sitearea=0 and language=0, so a test can see whether the start wrote new values. It parses the
  // arguments and then builds the dialog with its control.
  Launcher(const std::string& folderName, std::vector<std::string> arguments, ControlAnswers answers = {})
      : program_(root_.File(folderName)), temp_(root_.File("tmp")) {
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(temp_);
    WriteText(program_ + "/config.ini", "[GENERAL]\nsitearea=0\nlanguage=0\n");
    commandLine_.Parse(arguments);
    dialog_ = std::make_unique<CRiffBoxUIDlg>(loop_, HostFolders{program_, temp_}, commandLine_, view_,
                                              [this] { ++closes_; });
    // The factory checks that the site carries this launcher's loop and names the dialog as its
    // container. It hands back a RecordingControl that appends every scripting call to calls_ and
    // answers as `answers` says.
    EXPECT_TRUE(dialog_->CreateControl([&](const control::ControlSite& site) {
      EXPECT_EQ(site.loop, &loop_);
      EXPECT_EQ(site.container, dialog_.get());
      return std::make_unique<RecordingControl>(calls_, answers);
    }));
  }

  platform::EventLoop& Loop() { return loop_; }
  CRiffBoxUIDlg& Dialog() { return *dialog_; }
  RecordingView& View() { return view_; }
  const std::vector<std::string>& Calls() const { return calls_; }
  int Closes() const { return closes_; }
  const std::string& Program() const { return program_; }
  const std::string& Temp() const { return temp_; }
  std::optional<std::string> Config(const char* key) const {
    return platform::IniFile(program_ + "/config.ini").Find("GENERAL", key);
  }
  // Posts the message to the dialog's host window and then processes pending events, so the
  // handling is done before the caller checks anything.
  void Handle(uint32_t message, uintptr_t wParam = 0) {
    ASSERT_TRUE(loop_.Post(dialog_->HostWindow(), message, wParam));
    loop_.ProcessPending();
  }

 private:
  // Declared first so it is built before program_ and temp_, whose initialisers call root_.File.
  TempDir root_;
  std::string program_, temp_;
  platform::EventLoop loop_;
  RecordingView view_;
  CPCommandLineInfo commandLine_;
  std::vector<std::string> calls_;
  int closes_ = 0;
  // Declared last, so it is built after the loop, view and command line it is given, and destroyed
  // before them.
  std::unique_ptr<CRiffBoxUIDlg> dialog_;
};

// The arguments cover a full start: web session, launcher login, option, event, load slot and
// export slot. Each one must appear as a control call in exactly this order. L:2 and A:1 must end
// up in config.ini.
TEST(LauncherStartTest, KoreanStartWithWebSessionCallsTheControlInOrder) {
  Launcher launcher("riffbox", {"WEBSESSION:ws", "USERID:bob", "USERSEQ:42", "UL:01", "EV:7", "LOADSLOT:33",
                                "EXPORTSLOT:44", "L:2", "A:1"});
  ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
  const std::string p = launcher.Program();
  const std::vector<std::string> expected = {
      "SetServiceSiteName(QLN)",     // an empty SVC: is the Korean edition
      "FlashUIFile=" + p + "/riffbox.html",
      "FlashMsgFile=" + p + "/message.html",
      "DoLoad()",
      "SetOption(01)",
      "SetWebSession(ws,)",
      "LauncherLogin(bob,42)",       // succeeded: no DoLogin
      "LuncherEventID(7,)",
      "LoadRBWFile=33",
      "SetExportSlot(44,)",
  };
  EXPECT_EQ(launcher.Calls(), expected);
  EXPECT_EQ(launcher.Config("language"), "2");
  EXPECT_EQ(launcher.Config("sitearea"), "1");
  EXPECT_EQ(launcher.View().page, "http://127.0.0.1:1/open?key=k");
  EXPECT_EQ(launcher.Closes(), 0);
}

// With SVC:SORA the fourth call logs in through ASPLogin with USERSEQ, USERID, USERNAME and CK,
// and it comes before DoLoad.
TEST(LauncherStartTest, PartnerEditionLogsInThroughThePortalAndNeverAsksForALogin) {
  Launcher launcher("riffbox", {"SVC:SORA", "USERSEQ:9", "USERID:amy", "USERNAME:Amy", "CK:key"});
  ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
  const auto& calls = launcher.Calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "SetServiceSiteName(SORA)");
  EXPECT_EQ(calls[3], "ASPLogin(9,amy,Amy,key,)");
  EXPECT_EQ(calls[4], "DoLoad()");
  for (const std::string& call : calls) {
    EXPECT_FALSE(call.starts_with("DoLogin") || call.starts_with("LauncherLogin")) << call;
  }
  EXPECT_EQ(launcher.View().title, WindowTitleOf("SORA"));
}

// With no arguments, the folder name RiffBoxEng alone selects QLNENG. It also writes language 1
// and sitearea 1 over the seeded zeros.
TEST(LauncherStartTest, EnglishFolderSelectsTheEnglishEditionWithoutArguments) {
  Launcher launcher("Apps/RiffBoxEng", {});
  ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
  EXPECT_EQ(launcher.Calls().front(), "SetServiceSiteName(QLNENG)");
  EXPECT_EQ(launcher.View().title, "RiffBox");
  EXPECT_EQ(launcher.Config("language"), "1");
  EXPECT_EQ(launcher.Config("sitearea"), "1");
}

// A two-character value such as "12" and an empty value are both ignored, so the seeded "0" stays
// in config.ini.
TEST(LauncherStartTest, OnlyOneCharacterLanguageAndSiteAreaAreWritten) {
  for (const auto& [language, siteArea] : std::vector<std::pair<std::string, std::string>>{
           {"L:12", "A:10"}, {"L:", "A:"}}) {
    Launcher launcher("riffbox", {language, siteArea});
    ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
    EXPECT_EQ(launcher.Config("language"), "0") << language;
    EXPECT_EQ(launcher.Config("sitearea"), "0") << siteArea;
  }
}

// Each block fails one answer and checks the last recorded call and the outcome. A failed site
// name or DoLoad ends the start with kEmpty and leaves the window open. A failed DoLogin gives
// kLoginFailed and exactly one close.
TEST(LauncherStartTest, FailuresStopTheSequenceWhereTheyHappen) {
  {
    Launcher launcher("riffbox", {}, ControlAnswers{.siteName = false});
    EXPECT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kEmpty);
    EXPECT_EQ(launcher.Calls(), std::vector<std::string>{"SetServiceSiteName(QLN)"});
  }
  {
    Launcher launcher("riffbox", {"LOADSLOT:1"}, ControlAnswers{.doLoad = false});
    EXPECT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kEmpty);
    EXPECT_EQ(launcher.Calls().back(), "DoLoad()");
    EXPECT_EQ(launcher.Closes(), 0);  // the window stays
  }
  {
    // No web session: the login movie is asked for; its failure closes the program.
    Launcher launcher("riffbox", {"LOADSLOT:1"}, ControlAnswers{.doLogin = false});
    EXPECT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kLoginFailed);
    EXPECT_EQ(launcher.Calls().back(), "DoLogin(" + launcher.Program() + "/login.html)");
    EXPECT_EQ(launcher.Closes(), 1);
  }
  {
    // A refused launcher login falls back to the login movie.
    Launcher launcher("riffbox", {"WEBSESSION:ws"}, ControlAnswers{.launcherLogin = false});
    EXPECT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
    const auto& calls = launcher.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DoLogin(" + launcher.Program() + "/login.html)"), calls.end());
  }
}

// The song path is always the first argument and the second picks the case. A load slot beats the
// file. An existing file beats track information. A missing file falls back to the TRACKINFOLOAD
// form. An export slot means no load at all.
TEST(LauncherStartTest, LoadRequestPrefersSlotThenExistingFileThenTrackInformation) {
  TempDir songs;
  const std::string song = songs.File("song.rbw");
  WriteText(song, "x");
  struct Case {
    std::vector<std::string> arguments;
    std::string expectedLoad;  // "" when nothing is loaded
  };
  const std::vector<Case> cases = {
      {{song, "LOADSLOT:5"}, "LoadRBWFile=5"},
      {{song, "TRLOAD:9,1"}, "LoadRBWFile=" + song},
      {{songs.File("missing.rbw"), "TRLOAD:9,1"}, "LoadRBWFile=[/TRACKINFOLOAD/]9,1"},
      {{song, "EXPORTSLOT:8"}, ""},  // an export runs instead
  };
  for (const Case& c : cases) {
    Launcher launcher("riffbox", c.arguments);
    ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
    std::vector<std::string> loads;
    for (const std::string& call : launcher.Calls()) {
      if (call.starts_with("LoadRBWFile=")) loads.push_back(call);
    }
    // The second argument is streamed out so a failure shows which case broke.
    EXPECT_EQ(loads, c.expectedLoad.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expectedLoad})
        << c.arguments[1];
  }
}

// Each case checks the single argument the updater gets. The folder name is the edition parameter,
// "/runapp" is added unless wParam forces the upgrade, and SVC:MINTO turns riffbox into riffboxMI.
TEST(LauncherMessagesTest, UpgradeStartsTheUpdaterWithTheEditionParameterAndCloses) {
  struct Case {
    std::string folder;
    std::vector<std::string> arguments;
    uintptr_t forced;
    std::string parameter;
  };
  const std::vector<Case> cases = {
      {"riffbox", {}, 1, "riffbox"},  // forced: no "/runapp"
      {"riffbox", {}, 0, "riffbox/runapp"},
      {"riffboxeng", {}, 0, "riffboxeng/runapp"},
      {"riffbox", {"SVC:MINTO"}, 1, "riffboxMI"},
  };
  for (const Case& c : cases) {
    Launcher launcher(c.folder, c.arguments);
    const std::string record = launcher.Program() + "/updater-args";
    WriteText(launcher.Program() + "/upgrade.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" +
                                                       record + ".part\"\necho >> \"" + record + ".part\"\nmv \"" +
                                                       record + ".part\" \"" + record + "\"\n");
    ::chmod((launcher.Program() + "/upgrade.exe").c_str(), 0755);
    ASSERT_EQ(launcher.Dialog().OnInitDialog(), InitOutcome::kRunning);
    launcher.Handle(control::kHostUpgradeMessage, c.forced);
    EXPECT_EQ(WaitForFile(record), "[" + c.parameter + "]") << c.folder << " " << c.forced;
    EXPECT_EQ(launcher.Closes(), 1);
    EXPECT_TRUE(launcher.View().messages.empty());
  }
}

TEST(LauncherMessagesTest, UpgradeWithoutAnUpdaterShowsTheCatalogTextAndCloses) {
  Launcher launcher("riffbox", {});
  // Rewriting config.ini with language=1 makes the dialog take its text from eng_ini/msg.ini. This
  // test posts the message without calling OnInitDialog.
  WriteText(launcher.Program() + "/config.ini", "[GENERAL]\nlanguage=1\n");
  WriteText(launcher.Program() + "/eng_ini/msg.ini", "[MSG]\nmsg_upgrade_fail=The upgrade failed.\n");
  launcher.Handle(control::kHostUpgradeMessage, 0);
  EXPECT_EQ(launcher.View().messages, std::vector<std::string>{"The upgrade failed."});
  EXPECT_EQ(launcher.Closes(), 1);

  // A second launcher has no catalog folder, so it falls back to the built-in text even with
  // wParam 1.
  Launcher korean("riffbox", {});  // no catalog: the built-in text
  korean.Handle(control::kHostUpgradeMessage, 1);
  EXPECT_EQ(korean.View().messages, std::vector<std::string>{"업그레이드에 실패했습니다"});
}

TEST(LauncherMessagesTest, HandOverMessagesDroppedFilesCloseAndShape) {
  Launcher launcher("riffbox", {});
  // The hand-over file is dlatl.tmp in the temp folder, written without a mark. Each message reads
  // it again, so the test rewrites it before each message.
  ASSERT_TRUE(WriteUtf16File(launcher.Temp() + "/dlatl.tmp", "/songs/노래.rbw", ByteOrderMark::kWithout));
  launcher.Handle(kLoadRequestMessage);
  EXPECT_EQ(launcher.Calls().back(), "LoadRBWFile=/songs/노래.rbw");

  ASSERT_TRUE(WriteUtf16File(launcher.Temp() + "/dlatl.tmp", "9,1,63,1000,1000|10,2,63,900,1000",
                             ByteOrderMark::kWithout));
  launcher.Handle(kTrackLoadMessage);
  // A track-load message gets the TRACKINFOLOAD prefix in front of the file's text; a load-request
  // message passes the path as it is.
  EXPECT_EQ(launcher.Calls().back(), "LoadRBWFile=[/TRACKINFOLOAD/]9,1,63,1000,1000|10,2,63,900,1000");

  launcher.Dialog().OnDropFiles({"/a/first.rbw", "/a/second.rbw"});
  // Only the first of several dropped files is loaded.
  EXPECT_EQ(launcher.Calls().back(), "LoadRBWFile=/a/first.rbw");

  launcher.Dialog().ShapeHostWindow(control::ShapeRecord{.width = 980, .height = 640, .right = 980, .bottom = 640});
  // The view's size follows the record's width and height, here 980 by 640.
  EXPECT_EQ(launcher.View().size, "980x640");

  launcher.Dialog().OnCloseRequested();
  // A close request only asks the control through RiffBoxClose.
  EXPECT_EQ(launcher.Calls().back(), "RiffBoxClose()");
  EXPECT_EQ(launcher.Closes(), 0);  // only the control's 11024 closes
  launcher.Handle(control::kHostCloseMessage);
  EXPECT_EQ(launcher.Closes(), 1);
}

// The first app is scoped so it is gone before the folder is filled in for the second start.
TEST(LauncherPrerequisitesTest, EachMissingPieceIsNamed) {
  TempDir root;
  const std::string program = root.File("riffbox");
  std::filesystem::create_directories(program);
  AppStart start;
  {
    CRiffBoxUIApp app(HostFolders{program, root.path()}, root.path());
    start = app.InitInstance({"SVC:QLNENG"});
  }
  EXPECT_EQ(start.next, AppStart::Next::kEnd);
  EXPECT_EQ(start.exitCode, 1);
  EXPECT_NE(start.message.find("libRiffBoxCtrl.so is missing"), std::string::npos) << start.message;
  EXPECT_NE(start.message.find("QLNENG.rbs is missing"), std::string::npos) << start.message;
  EXPECT_NE(start.message.find("pattern.dat is missing"), std::string::npos) << start.message;
  // The three missing pieces are reported one per line, so the message has exactly two line
  // breaks.
  EXPECT_EQ(std::count(start.message.begin(), start.message.end(), '\n'), 2);

  // A library that is not a control is named with the loader's reason.
  WriteText(program + "/libRiffBoxCtrl.so", "not a library");
  WriteText(program + "/QLNENG.rbs", "");
  WriteText(program + "/pattern.dat", "");
  CRiffBoxUIApp again(HostFolders{program, root.path()}, root.path());
  const AppStart broken = again.InitInstance({"SVC:QLNENG"});
  EXPECT_EQ(broken.next, AppStart::Next::kEnd);
  EXPECT_NE(broken.message.find("could not be loaded"), std::string::npos) << broken.message;
  EXPECT_EQ(broken.message.find("\n"), std::string::npos) << broken.message;
}

}  // namespace
}  // namespace host
