// The window, login and load/save commands against a real core whose account
// talks to the reference service on loopback: logins, the remembered
// account, server slots, local song files, web links (a stand-in xdg-open
// on the PATH records what the browser would open) and the UI log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "CommandTestRig.h"
#include "ScopedEnv.h"
#include "bridge/WindowMessages.h"
#include "server/AccountFixture.h"
#include "settings/MessageKeys.h"
#include "settings/TraceLog.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using testing_support::ScopedEnv;

class RecordingWindows : public bridge::WindowMessages {
 public:
  RecordingWindows() { bridge::SetWindowMessages(this); }
  ~RecordingWindows() override { bridge::SetWindowMessages(nullptr); }
  bool PostToActiveWindow(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message == bridge::kMessageBoxResultMessage) results.push_back(static_cast<int>(wParam));
    return true;
  }
  std::vector<int> results;
};

// The control's side as the commands see it: popups, the login dialog, the
// open chooser (the save chooser is the file host below). Slot saves run
// without a dialog (EngineHost's own).
class TestHost : public engine::EngineHost {
 public:
  void CloseSongPopup() override { ++popupCloses; }
  bool OpenSongPopup(int type) override {
    openedPopups.push_back(type);
    return true;
  }
  int ShowLoginDialog() override {
    ++loginDialogs;
    return 2;
  }
  std::optional<std::string> ChooseOpenPath(const std::string&) override { return openPath; }
  int popupCloses = 0;
  int loginDialogs = 0;
  std::vector<int> openedPopups;
  std::optional<std::string> openPath;
};

class TestFileHost : public song::SongFileHost {
 public:
  bool AskSaveChanges() override { return true; }
  std::optional<std::string> ChooseSavePath(const std::string&) override { return savePath; }
  std::string LastSongFolder() override { return folder; }
  void SetLastSongFolder(const std::string& f) override { folder = f; }
  void LoadServerSlot(const std::string&) override {}
  void SetExportMode(const std::string&) override {}
  void StartNewSong() override {}
  std::optional<std::string> savePath;
  std::string folder;
};

class MemorySecrets : public services::SecretStore {
 public:
  bool Store(const std::string& account, const std::string& secret) override {
    secrets[account] = secret;
    return true;
  }
  std::optional<std::string> Lookup(const std::string& account) override {
    auto found = secrets.find(account);
    return found == secrets.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  void Clear() override { secrets.clear(); }
  std::map<std::string, std::string> secrets;
};

class AccountCommandsTest : public server_testing::AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    AddAccount("alice", "right pw", "2");
    AddAccount("bob", "bob's pw", "1");
    t_ = MakeRig(running_->port());
  }

  std::unique_ptr<CommandTestRig> MakeRig(int port, const std::string& extraOptions = "") {
    engine::EngineOptions options;
    options.host = &host_;
    options.fileHost = &files_;
    options.secrets = &secrets_;
    auto rig = std::make_unique<CommandTestRig>(
        options, "SoundOutput=nosound\r\nRIFFBOX_DB_URL=127.0.0.1\r\nRIFFBOX_PORT=" + std::to_string(port) + "\r\n" +
                     extraOptions);
    rig->core->Account().SetServer(services::ServerKind::Record, {"127.0.0.1", port});
    rig->core->Account().SetServer(services::ServerKind::Slot, {"127.0.0.1", port});
    rig->commands.SetViewKind(bridge::ViewKind::kSongPopup);
    // A song worth saving: titled, one part of the fixture's content with a bass.
    auto& header = rig->core->Song().header;
    header.title = "First take";
    header.userId = "alice";
    header.style.styleId = "3";
    header.style.tempoId = "2";
    header.style.keyId = "1";
    rig->core->Song().AppendPart("1", "Verse", "");
    engine::TrackRequest bass;
    bass.trackId = "2";
    bass.variationId = "201";
    bass.toneId = "2011";
    bass.blockIds = {"20001"};
    rig->core->Timeline().AddTrack(bass);
    return rig;
  }

  std::string Login(const std::string& id, const std::string& password, const std::string& saveId = "0",
                    const std::string& savePassword = "0") {
    // The login movie's view is not a popup.
    const bridge::ViewKind kind = t_->commands.viewKind();
    t_->commands.SetViewKind(bridge::ViewKind::kMain);
    std::string reply = t_->Request("App_DoLogin", {id, password, saveId, savePassword});
    t_->commands.SetViewKind(kind);
    return reply;
  }
  // Requests of the main view (the rig's commands serve the song popups).
  std::string MainRequest(const std::string& name, std::initializer_list<std::string> args = {}) {
    t_->commands.SetViewKind(bridge::ViewKind::kMain);
    std::string reply = t_->Request(name, args);
    t_->commands.SetViewKind(bridge::ViewKind::kSongPopup);
    return reply;
  }

  Rows Slots() { return TableRows(t_->Request("App_GetPrivateSlotInfo")); }
  std::string SlotTitle(size_t position) {
    const Rows rows = Slots();
    return position < rows.size() && rows[position].size() > 1 ? rows[position][1] : "<no slot>";
  }
  std::string LoadedSlot() { return t_->Request("App_GetLoadedSlotIndex"); }

  RecordingWindows windows_;
  TestHost host_;
  TestFileHost files_;
  MemorySecrets secrets_;
  std::unique_ptr<CommandTestRig> t_;
};

TEST_F(AccountCommandsTest, LoginLogoutAndWhatTheMoviesSee) {
  EXPECT_EQ(MainRequest("App_GetUserID"), "<string> </string>");
  EXPECT_EQ(MainRequest("App_GetUserName"), "<string> </string>");

  // A wrong password: 0, and the login dialog stays open.
  EXPECT_EQ(Login("alice", "wrong"), "<number>0</number>");
  EXPECT_TRUE(windows_.results.empty());

  // Logged in: nothing replied, the dialog ends with OK, the main movie hears it.
  EXPECT_EQ(Login("alice", "right pw"), "<none>");
  EXPECT_EQ(windows_.results, std::vector<int>{bridge::kResultOk});
  EXPECT_EQ(MainRequest("App_GetUserID"), "<string>alice</string>");
  EXPECT_EQ(MainRequest("App_GetUserName"), "<string>Name of alice</string>");
  EXPECT_EQ(t_->Pushed("Flash_SetLoginInfo").back(), (std::vector<std::string>{"alice", "Name of alice"}));
  EXPECT_EQ(t_->Request("App_IsLocalSave"), "<number>1</number>") << "grade 2 may keep local files";

  EXPECT_EQ(MainRequest("App_Logout"), "<none>");
  EXPECT_EQ(MainRequest("App_GetUserID"), "<string> </string>");
  EXPECT_EQ(t_->Pushed("Flash_SetLoginInfo").back(), (std::vector<std::string>{" ", " "}));

  // Another grade: no local files while logged in.
  EXPECT_EQ(Login("bob", "bob's pw"), "<none>");
  EXPECT_EQ(t_->Request("App_IsLocalLoad"), "<number>0</number>");

  // Cancel ends the login dialog with result 2.
  windows_.results.clear();
  MainRequest("App_LoginCancel");
  EXPECT_EQ(windows_.results, std::vector<int>{bridge::kResultCancel});
}

TEST_F(AccountCommandsTest, RememberedAccountFollowsTheSaveChoices) {
  struct Case {
    std::string saveId, savePassword;
    Rows remembered;
  };
  const Case cases[] = {
      {"1", "1", {{"alice", "right pw"}}},  // the password from the secret store
      {"1", "0", {{"alice"}}},              // the id only: the blank password is dropped
      {"0", "0", {{""}}},                   // nothing remembered
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Login("alice", "right pw", c.saveId, c.savePassword), "<none>");
    EXPECT_EQ(TableRows(MainRequest("App_GetSavedUserAccount")), c.remembered) << c.saveId << c.savePassword;
  }
  // The password never went into the account file.
  const std::string file = t_->rig.ModuleFolder() + "/qtmrs.dll";
  EXPECT_FALSE(std::filesystem::exists(file)) << "forgetting deletes the file";
  ASSERT_EQ(Login("alice", "right pw", "1", "1"), "<none>");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("right"), std::string::npos);
  EXPECT_EQ(secrets_.secrets.size(), 1u);
}

TEST_F(AccountCommandsTest, LoginWithTheServiceDownRepliesTwo) {
  running_.reset();  // nothing listens on that port any more
  EXPECT_EQ(Login("alice", "right pw"), "<number>2</number>");
  EXPECT_TRUE(windows_.results.empty());
  EXPECT_EQ(MainRequest("App_GetUserID"), "<string> </string>");
}

TEST_F(AccountCommandsTest, SaveLoadOverwriteAndDeleteSlots) {
  EXPECT_EQ(Slots(), Rows{}) << "no list without a login";
  ASSERT_EQ(Login("alice", "right pw"), "<none>");
  const Rows empty = Slots();
  ASSERT_EQ(empty.size(), 20u);
  EXPECT_EQ(empty[2][0], "2");
  EXPECT_EQ(empty[2][1], "(비어있음)");
  EXPECT_EQ(LoadedSlot(), "<number>-1</number>");

  // "NaN" ends the popup as a cancel does.
  windows_.results.clear();
  EXPECT_EQ(t_->Request("App_SaveSlot", {"NaN"}), "<none>");
  EXPECT_EQ(windows_.results, std::vector<int>{bridge::kResultCancel});

  // An empty slot is saved into without a question.
  t_->Request("App_SaveSlot", {"0"});
  t_->Request("App_SaveSlot", {"2"});
  EXPECT_TRUE(t_->presenter.shown.empty());
  EXPECT_EQ(SlotTitle(2), "First take");
  EXPECT_EQ(LoadedSlot(), "<number>3</number>");
  const Rows saved = Slots();
  EXPECT_EQ(saved[2].size(), 5u) << "position, title, date, slot number, play time";
  EXPECT_EQ(saved[2][3], "3");

  // Overwriting asks with the slot's number; No changes nothing.
  t_->core->Song().header.title = "Second take";
  t_->Request("App_SaveSlot", {"0"});  // slot 1 holds "First take": the question
  ASSERT_EQ(t_->presenter.shown.size(), 1u);
  EXPECT_NE(t_->presenter.shown[0].second.find("1번 슬롯"), std::string::npos) << t_->presenter.shown[0].second;
  EXPECT_EQ(LoadedSlot(), "<number>1</number>") << "answered Yes";
  t_->presenter.answer = settings::kResultNo;
  t_->Request("App_SaveSlot", {"2"});
  ASSERT_EQ(t_->presenter.shown.size(), 2u);
  EXPECT_NE(t_->presenter.shown[1].second.find("3번"), std::string::npos);
  EXPECT_EQ(SlotTitle(2), "First take");
  EXPECT_EQ(LoadedSlot(), "<number>1</number>");

  // Loading slot 3 brings back its song and closes the popup.
  const int closes = host_.popupCloses;
  t_->Request("App_LoadSlot", {"2"});
  EXPECT_EQ(t_->core->Song().header.title, "First take");
  EXPECT_EQ(LoadedSlot(), "<number>3</number>");
  EXPECT_EQ(host_.popupCloses, closes + 1);
  // Positions outside the list and "NaN" load nothing.
  for (const char* position : {"NaN", "20", "-1", "x"}) {
    t_->core->Song().header.title = "Kept";
    t_->Request("App_LoadSlot", {position});
    EXPECT_EQ(t_->core->Song().header.title, "Kept") << position;
  }

  // Delete asks; No keeps the slot, Yes empties it.
  t_->Request("App_SlotDelete", {"2"});
  EXPECT_EQ(SlotTitle(2), "First take");
  t_->presenter.answer = settings::kResultYes;
  t_->Request("App_SlotDelete", {"2"});
  EXPECT_EQ(t_->presenter.shown.back().second, settings::msg::kAskDeleteSlot.defaultText);
  EXPECT_EQ(SlotTitle(2), "(비어있음)");

  const Rows quota = TableRows(t_->Request("App_GetServerUserQuota"));
  ASSERT_EQ(quota.size(), 1u);
  EXPECT_EQ(quota[0].size(), 2u) << "used and total";
}

TEST_F(AccountCommandsTest, AnUntitledSongIsNotSaved) {
  ASSERT_EQ(Login("alice", "right pw"), "<none>");
  Slots();
  t_->core->Song().header.title.clear();
  t_->Request("App_SaveSlot", {"4"});
  EXPECT_EQ(t_->ShownTexts(), std::vector<std::string>{std::string(settings::msg::kErrorNoTitle.defaultText)});
  EXPECT_EQ(SlotTitle(4), "(비어있음)");
  EXPECT_EQ(LoadedSlot(), "<number>-1</number>");
}

TEST_F(AccountCommandsTest, LocalSongFilesSaveOpenAndRefuseDamage) {
  const std::string folder = t_->rig.dir.path() + "/songs";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Mine.rbw";

  files_.savePath = path;
  t_->Request("App_SaveLocal");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(host_.popupCloses, 1);

  // Opened again under the file's name, with its parts.
  t_->core->Song().header.title = "Changed";
  t_->core->Song().AppendPart("1", "Extra", "");
  host_.openPath = path;
  t_->Request("App_LoadLocal");
  EXPECT_EQ(t_->core->Song().header.title, "Mine");
  EXPECT_EQ(t_->core->Song().parts.size(), 1u);
  ASSERT_FALSE(t_->Pushed("Flash_SetTitleText").empty());
  EXPECT_EQ(t_->Pushed("Flash_SetTitleText").back(), std::vector<std::string>{"Mine"});
  EXPECT_EQ(host_.popupCloses, 2);

  // A damaged file is refused: the song stays, the popup stays open.
  const std::string damaged = folder + "/damaged.rbw";
  std::ofstream(damaged, std::ios::binary) << "not a song at all";
  t_->core->Song().header.title = "Still here";
  host_.openPath = damaged;
  t_->Request("App_LoadLocal");
  EXPECT_EQ(t_->core->Song().header.title, "Still here");
  EXPECT_EQ(host_.popupCloses, 2);
  ASSERT_FALSE(t_->presenter.shown.empty());

  // A folder that cannot be written: the old file stays whole (root writes
  // anywhere, so only other users can see this).
  if (::geteuid() != 0) {
    const auto read = [&] {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = read();
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const size_t shown = t_->presenter.shown.size();
    files_.savePath = path;
    t_->core->Song().header.title = "Other";
    t_->Request("App_SaveLocal");
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(t_->presenter.shown.size(), shown + 1);
    EXPECT_EQ(host_.popupCloses, 2);
    EXPECT_EQ(read(), before);
  }

  // A target no one can write (its folder is a file): refused with a message.
  const size_t shownBefore = t_->presenter.shown.size();
  files_.savePath = path + "/inside.rbw";
  t_->Request("App_SaveLocal");
  EXPECT_EQ(t_->presenter.shown.size(), shownBefore + 1);
  EXPECT_EQ(host_.popupCloses, 2);

  // The user cancelling either chooser does nothing.
  files_.savePath.reset();
  host_.openPath.reset();
  t_->Request("App_SaveLocal");
  t_->Request("App_LoadLocal");
  EXPECT_EQ(host_.popupCloses, 2);
}

// A stand-in browser: records each address it is asked to open.
class WebLinksTest : public AccountCommandsTest {
 protected:
  void SetUp() override {
    AccountCommandsTest::SetUp();
    std::filesystem::create_directories(bin_);
    std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened_ << "\"\n";
    ::chmod((bin_ + "/xdg-open").c_str(), 0755);
  }
  // The addresses opened so far (the browser starts in the background).
  std::vector<std::string> Opened(size_t expected) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
      lines.clear();
      std::ifstream in(opened_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }
  std::string Site() const { return "http://127.0.0.1:" + std::to_string(running_->port()); }

  const std::string bin_ = root_.path() + "/bin";
  const std::string opened_ = root_.path() + "/opened.txt";
  ScopedEnv path_{"PATH", bin_ + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
};

TEST_F(WebLinksTest, PagesOpenInTheBrowserAndLoginPagesNeedALogin) {
  MainRequest("App_OpenMemberReg");
  MainRequest("App_FindAccount");
  t_->Request("App_GoInfoPage");
  t_->Request("App_GoRiffParty");  // nobody logged in: nothing
  MainRequest("App_GoMyRiffPage");
  t_->Request("App_GoMySong");  // asks for a login, which is cancelled
  EXPECT_EQ(host_.loginDialogs, 1);
  EXPECT_EQ(t_->Request("App_TutorialLink"), "<string>" + Site() + "/_Component/FlvPlayer/_Swf/tutorial/</string>");
  ASSERT_EQ(Login("alice", "right pw"), "<none>");
  t_->Request("App_GoRiffParty");
  t_->Request("App_GoMySong");
  const std::string session = t_->core->Account().Session().appSessionId;
  std::vector<std::string> opened = Opened(5);
  std::sort(opened.begin(), opened.end());  // each browser starts on its own
  EXPECT_EQ(opened, (std::vector<std::string>{Site() + "/APP/Gateway.php?MODE=MYRIFFBOX&APP_SESSION_ID=" + session,
                                              Site() + "/APP/Gateway.php?id=alice&req=/zb/contest_list.php",
                                              Site() + "/Guide/Intro/", Site() + "/reset_password",
                                              Site() + "/signup"}));
}

TEST_F(WebLinksTest, AWebAddressThatIsNotHttpOpensNothing) {
  t_ = MakeRig(running_->port(), "RIFFBOX_URL=file:///etc\r\n");
  MainRequest("App_OpenMemberReg");
  t_->Request("App_GoInfoPage");
  t_ = MakeRig(running_->port(), "RIFFBOX_URL=https://songs.example.test/\r\n");
  t_->Request("App_GoInfoPage");
  EXPECT_EQ(Opened(1), std::vector<std::string>{"https://songs.example.test/Guide/Intro/"});
}

TEST_F(AccountCommandsTest, EndPopupClosesOnTheSecondAndTheUploadListNeedsASavedSlot) {
  t_->Request("App_SetMessageBoxResult", {"ENDPOPUP"});
  EXPECT_EQ(host_.popupCloses, 0) << "the first only marks the popup";
  t_->Request("App_SetMessageBoxResult", {"ENDPOPUP"});
  EXPECT_EQ(host_.popupCloses, 1);
  EXPECT_TRUE(windows_.results.empty());

  // No part: "0" and nothing else.
  auto parts = std::move(t_->core->Song().parts);
  t_->core->Song().parts.clear();
  EXPECT_EQ(t_->Request("App_SendToPopup"), "<string>0</string>");
  EXPECT_TRUE(t_->presenter.shown.empty());
  t_->core->Song().parts = std::move(parts);
  // Not in a slot: "0", the reason, and the save popup.
  EXPECT_EQ(t_->Request("App_SendToPopup"), "<string>0</string>");
  EXPECT_EQ(t_->ShownTexts(), std::vector<std::string>{std::string(settings::msg::kErrorSaveToSlotFirst.defaultText)});
  EXPECT_EQ(host_.openedPopups, std::vector<int>{3});
}

TEST_F(AccountCommandsTest, LanguageTextsImagesAndTheLog) {
  std::ofstream(t_->rig.ModuleFolder() + "/kor_ini/msg.ini")
      << "[FLASHUI_TEXT]\r\nM_POP_VERSION=RiffBox _TOOL_VERSION_NUMBER_\\nbuild _TOOL_VERSION_\r\nM_HELLO=a\\nb\r\n";
  EXPECT_EQ(t_->Request("App_GetLanguageText", {"M_HELLO"}), "<string>a\nb</string>");
  EXPECT_EQ(t_->Request("App_GetLanguageText", {"M_POP_VERSION"}), "<string>RiffBox 0.992\nbuild 201504210 </string>");
  EXPECT_EQ(t_->Request("App_GetLanguageText", {"M_MISSING"}), "<string></string>");
  EXPECT_EQ(MainRequest("App_GetInstImagePath", {"7"}),
            "<string>file://" + t_->rig.ModuleFolder() + "/img/code/inst-img_007.png</string>");

  TraceCapture trace;
  t_->Request("App_WriteLog", {"first", "second"});
  std::vector<std::string> many(101, "x");
  std::string xml = "<invoke name=\"App_WriteLog\" returntype=\"xml\"><arguments>";
  for (const auto& m : many) xml += "<string>" + m + "</string>";
  t_->commands.OnFlashCall(xml + "</arguments></invoke>");
  std::ifstream in(settings::ActiveTrace()->Path());
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("first , second"), std::string::npos);
  EXPECT_EQ(log.find("x , x"), std::string::npos) << "101 arguments write nothing";
}

}  // namespace
}  // namespace bridge_test
