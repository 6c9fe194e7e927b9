#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "BridgeTestDoubles.h"
#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"

namespace {

using bridge_test::RecordingView;
using bridge_test::ShippedMessages;
using bridge_test::TraceCapture;
using Texts = std::vector<std::string>;

// Only the recording flag is modelled; when it is true, the main view's recording gate refuses
// App_MusicPlay.
class FakeEngine : public bridge::EngineAccess {
 public:
  bool IsRecording() const override { return recording; }
  bool recording = false;
};

// The search order, most derived first.
const char* const kFamilies[] = {"Etc",       "Export",    "Option",       "Block", "VolumeMuteSolo", "Track",
                                 "Part",      "BasicInfo", "UserLoadSave", "StyleLoad", "TransportBar", "Login"};

// A command object with test families: every family knows "App_From<F>" for
// itself and for every family searched before it, so the family that runs a
// name shows where the search stopped.
class ProbeUI : public CFlashUI_Etc {
 public:
  ProbeUI() {
    // Family f gets the name of itself and of every family before it, so "App_FromEtc" is in all
    // twelve tables and "App_FromLogin" only in Login's. For example, "App_FromPart" sits in Part
    // and the five tables after it, so a search from Etc first meets it in Part and records
    // "Part:App_FromPart".
    for (size_t f = 0; f < std::size(kFamilies); ++f)
      for (size_t g = 0; g <= f; ++g)
        Table(kFamilies[f]).Add(std::string("App_From") + kFamilies[g], Recorder(kFamilies[f]));
    // These names get Etc recorders so the popup and recording-gate tests can see which calls were
    // let through.
    for (const char* name : {"App_MusicStop", "App_MusicPlay", "App_LoadGenre", "App_GetMessageBoxProbe",
                             "App_WindowClose", "App_WriteLog"})
      CFlashUI_Etc::commands_.Add(name, Recorder("Etc"));
    // Echoes the first text and second number argument back through CFlashReply, so the tests can
    // check both argument decoding and the reply format.
    CFlashUI_Etc::commands_.Add("App_Reply", [this](const CFlashRequest& request) {
      CFlashReply(view()).ReturnString(request.Text(0) + "/" + std::to_string(request.Number(1)));
    });
    // A handler that waits in a nested loop which serves another request of the same view.
    CFlashUI_Etc::commands_.Add("App_Nested", [this](const CFlashRequest&) {
      ran.push_back("Nested");
      // Re-enters OnFlashCall on the same thread while the outer request still holds requestLock;
      // because that lock is a recursive_mutex, the inner request runs instead of deadlocking.
      OnFlashCall("<invoke name=\"App_FromLogin\"/>");
    });
  }

  using CFlashUIBase::requestLock;
  std::vector<std::string> ran;  // "<Family>:<name>" of every command that ran

 private:
  // `family` is captured by value because the handler outlives this call.
  bridge::FlashCommandTable::Handler Recorder(std::string family) {
    return [this, family](const CFlashRequest& request) { ran.push_back(family + ":" + request.name); };
  }

  // Any name not matched below falls through to Login's table, which is also the last family
  // searched.
  bridge::FlashCommandTable& Table(std::string_view family) {
    if (family == "Etc") return CFlashUI_Etc::commands_;
    if (family == "Export") return CFlashUI_Export::commands_;
    if (family == "Option") return CFlashUI_Option::commands_;
    if (family == "Block") return CFlashUI_Block::commands_;
    if (family == "VolumeMuteSolo") return CFlashUI_VolumeMuteSolo::commands_;
    if (family == "Track") return CFlashUI_Track::commands_;
    if (family == "Part") return CFlashUI_Part::commands_;
    if (family == "BasicInfo") return CFlashUI_BasicInfo::commands_;
    if (family == "UserLoadSave") return CFlashUI_UserLoadSave::commands_;
    if (family == "StyleLoad") return CFlashUI_StyleLoad::commands_;
    if (family == "TransportBar") return CFlashUI_TransportBar::commands_;
    return CFlashUI_Login::commands_;
  }
};

// Builds a request with no arguments, so handlers see only their argument defaults.
std::string Invoke(std::string_view name) { return "<invoke name=\"" + std::string(name) + "\"/>"; }

class CFlashUIDispatch : public ::testing::Test {
 protected:
  // The members are declared before `ui`, so they are built first and outlive it; the trace is
  // therefore already on when the object starts.
  CFlashUIDispatch() {
    ui.SetView(&view);
    ui.SetEngine(&engine);
    ui.SetMessages(&messages.reporter);
  }
  RecordingView view;
  FakeEngine engine;
  ShippedMessages messages;
  TraceCapture trace;
  ProbeUI ui;
};

// Each family's own name must run in exactly that family, and the empty trace shows that no search
// fell through to the unknown-name warning.
TEST_F(CFlashUIDispatch, SearchesTheFamiliesFromEtcDownToLogin) {
  for (const char* family : kFamilies) {
    ui.ran.clear();
    ui.OnFlashCall(Invoke(std::string("App_From") + family));
    EXPECT_EQ(ui.ran, Texts{std::string(family) + ":App_From" + family});
  }
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(CFlashUIDispatch, HandlersTakeTypedArgumentsAndReplyBeforeTheRequestReturns) {
  ui.OnFlashCall(
      "<invoke name=\"App_Reply\" returntype=\"xml\"><arguments><string>a&amp;b</string><number> 42x</number>"
      "<string>surplus</string></arguments></invoke>");
  // The decoded text "a&b" comes back escaped, " 42x" is read as 42, and the surplus third
  // argument is ignored.
  EXPECT_EQ(view.returns, Texts{"<string>a&amp;b/42</string>"});
  ui.OnFlashCall(Invoke("App_Reply"));  // missing arguments take their defaults
  EXPECT_EQ(view.returns.back(), "<string>/0</string>");
}

TEST_F(CFlashUIDispatch, AnUnknownNameIsTracedAndGetsNoValue) {
  ui.OnFlashCall(Invoke("App_Foo"));
  ui.OnFlashCall(Invoke("Flash_Foo"));
  ui.OnFlashCall(Invoke("app_frometc"));  // names are case-sensitive
  EXPECT_TRUE(ui.ran.empty());
  EXPECT_TRUE(view.returns.empty());
  ASSERT_EQ(trace.Lines().size(), 3u);
  EXPECT_EQ(trace.Lines()[0].text, "----------주의!! App_Foo 함수는 존제하지 않습니다.");
  EXPECT_EQ(trace.Lines()[0].level, 0);
  EXPECT_EQ(trace.Lines()[0].colour, 16737380u);
  EXPECT_TRUE(trace.Lines()[0].emphasis);
  // The App_-prefixed and Flash_-prefixed unknown names are traced in different colours; the
  // second colour matches the main-view refusal below.
  EXPECT_EQ(trace.Lines()[1].colour, 6579455u);
}

// A fresh object is not a popup, so the view counts as the main one, which is refused the
// message-dialog names.
TEST_F(CFlashUIDispatch, TheMainViewMayNotDriveTheMessageDialogCommands) {
  ui.OnFlashCall(Invoke("App_GetMessageBoxProbe"));
  EXPECT_TRUE(ui.ran.empty());
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Lines()[0].text,
            "----------주의!! 메세지/팝업 Flash가 아닌 메인 Flash는 이 함수를 호출할 수 없습니다. "
            "App_GetMessageBoxProbe 함수를 호출할수 없습니다. ");
  EXPECT_EQ(trace.Lines()[0].colour, 6579455u);
  EXPECT_TRUE(trace.Lines()[0].emphasis);
}

TEST_F(CFlashUIDispatch, APopupRunsOnlyItsListsAndSongPopupsTheirWiderList) {
  ui.SetViewKind(bridge::ViewKind::kPopup);
  ui.OnFlashCall(Invoke("App_WindowClose"));
  ui.OnFlashCall(Invoke("App_GetMessageBoxProbe"));
  ui.OnFlashCall(Invoke("App_LoadGenre"));
  EXPECT_EQ(ui.ran, (Texts{"Etc:App_WindowClose", "Etc:App_GetMessageBoxProbe"}));
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Lines()[0].text,
            "----------주의!! 팝업에서는 해당 함수만 호출할 수 있습니다.( 함수 실행불가) App_LoadGenre "
            "함수를 호출할수 "
            "없습니다. ");

  // The song popup's list includes App_LoadGenre but not App_MusicPlay, so exactly one more
  // warning is traced.
  ui.SetViewKind(bridge::ViewKind::kSongPopup);
  ui.OnFlashCall(Invoke("App_LoadGenre"));
  ui.OnFlashCall(Invoke("App_MusicPlay"));
  EXPECT_EQ(ui.ran.back(), "Etc:App_LoadGenre");
  EXPECT_EQ(trace.Lines().size(), 2u);
}

TEST_F(CFlashUIDispatch, DuringARecordingTheMainViewCanOnlyStop) {
  engine.recording = true;
  ui.OnFlashCall(Invoke("App_MusicPlay"));
  EXPECT_TRUE(ui.ran.empty());
  ASSERT_EQ(messages.presenter.shown.size(), 1u);
  EXPECT_EQ(messages.presenter.shown[0].type, settings::MessageType::Error);
  EXPECT_EQ(messages.presenter.shown[0].text, "While recording, only the Stop button can be used.");
  EXPECT_EQ(messages.presenter.shown[0].delivery, settings::Delivery::Send);

  ui.OnFlashCall(Invoke("App_MusicStop"));
  ui.OnFlashCall(Invoke("App_WriteLog"));
  EXPECT_EQ(ui.ran, (Texts{"Etc:App_MusicStop", "Etc:App_WriteLog"}));

  // Popups keep working, and without an engine there is no recording gate.
  ui.SetViewKind(bridge::ViewKind::kPopup);
  ui.OnFlashCall(Invoke("App_WindowClose"));
  ui.SetViewKind(bridge::ViewKind::kMain);
  ui.SetEngine(nullptr);
  ui.OnFlashCall(Invoke("App_MusicPlay"));
  // Four runs: MusicStop, WriteLog, WindowClose from the popup, and MusicPlay once the engine is
  // gone; the message count stays 1.
  EXPECT_EQ(ui.ran.size(), 4u);
  EXPECT_EQ(messages.presenter.shown.size(), 1u);
}

TEST_F(CFlashUIDispatch, AnUndecodableRequestShowsTheParserErrorAndLeavesTheLockFree) {
  ui.OnFlashCall("this is not <xml");
  ASSERT_EQ(messages.presenter.shown.size(), 1u);
  EXPECT_EQ(messages.presenter.shown[0].text, "MSXML4 Parser Error : this is not <xml");
  EXPECT_TRUE(view.returns.empty());
  // Another thread can take the lock at once, and the next request runs.
  auto other = std::async(std::launch::async, [this] {
    // The probe must run on another thread because the owning thread could re-lock a
    // recursive_mutex even while holding it.
    std::unique_lock<std::recursive_mutex> attempt(ui.requestLock(), std::try_to_lock);
    return attempt.owns_lock();
  });
  EXPECT_TRUE(other.get());
  ui.OnFlashCall(Invoke("App_FromEtc"));
  EXPECT_EQ(ui.ran, Texts{"Etc:App_FromEtc"});
}

TEST_F(CFlashUIDispatch, ARequestServedFromANestedLoopOfAHandlerIsNotBlocked) {
  ui.OnFlashCall(Invoke("App_Nested"));
  EXPECT_EQ(ui.ran, (Texts{"Nested", "Login:App_FromLogin"}));
}

TEST_F(CFlashUIDispatch, TheMessageFieldsBelongToEachCommandObject) {
  // The object is left unwired, so it shows the defaults of one object's own fields.
  CFlashUI_Etc fresh;
  EXPECT_EQ(fresh.messageText(), "");
  EXPECT_EQ(fresh.messageType(), 0);
  EXPECT_EQ(fresh.view(), nullptr);
  EXPECT_FALSE(fresh.isPopup());
  fresh.SetMessage("저장할까요?", 2);
  EXPECT_EQ(fresh.messageText(), "저장할까요?");
  EXPECT_EQ(fresh.messageType(), 2);
}

}  // namespace
