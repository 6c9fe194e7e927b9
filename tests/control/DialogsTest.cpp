/*
 * Tests the message, loading and popup dialogs against the shell fixture's event loop and view
 * server. Stub movie files stand in for the real pages, and the ActiveWindowStack is installed as
 * the window-message target for each test. Helper threads play the page's part by posting invoke
 * calls to a dialog's view while the test thread sits inside a modal wait that runs the loop. The
 * shared members pageSaw_ and answersSent_ carry what those threads saw back to the test's checks.
 * PresenterTest reuses the same setup to drive MessageDialogPresenter from a worker thread.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <fstream>

#include "ShellFixture.h"
#include "TempDir.h"
#include "bridge/WindowMessages.h"
#include "control/ActiveWindowStack.h"
#include "control/CLoadingDlg.h"
#include "control/CMsgDlg.h"
#include "control/DialogSkin.h"
#include "control/MessageDialogPresenter.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class DialogsTest : public control_test::ShellFixture {
 protected:
  // Writes a stub page for each movie the tests open and routes window messages to the stack.
  // TearDown removes that route before the fixture's members go away.
  void SetUp() override {
    ShellFixture::SetUp();
    for (const char* name : {"message.html", "loading.html", "popup_new.html"})
      std::ofstream(movies_.File(name)) << "<p>" << name << "</p>";
    bridge::SetWindowMessages(&windows_);
  }
  void TearDown() override {
    bridge::SetWindowMessages(nullptr);
    ShellFixture::TearDown();
  }

  // Answers the dialog's view like the message movie does, from a thread of
  // its own: reads the text and type, then sends the answer.
  std::thread AnswerFromPage(const std::string& viewId, const std::string& answer) {
    // The view id and answer are copied in, so the thread does not depend on the caller's strings.
    return std::thread([this, viewId, answer] {
      auto client = NewClient();
      const httplib::Headers headers{{control::ViewServer::kSessionHeader, session_}};
      const std::string base = "/view/" + viewId + "/invoke";
      // The view may not exist yet (a message still on its way to the UI thread).
      for (int attempt = 0; attempt < 500; ++attempt) {
        auto text = client->Post(base, headers, Invoke("App_GetMessageBoxText"), "application/xml");
        if (text && text->status == 200) {
          pageSaw_ = text->body;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The type is added after the text, so pageSaw_ ends up as text then type, for example
      // "<string>Delete the part?</string><number>2</number>".
      if (auto type = client->Post(base, headers, Invoke("App_GetMessageBoxType"), "application/xml"))
        pageSaw_ += type->body;
      client->Post(base, headers, Invoke("App_SetMessageBoxResult", answer), "application/xml");
      // Atomic because loop conditions read it from the test thread.
      ++answersSent_;
    });
  }

  control::DialogHost Host() { return control::DialogHost{loop_, *shell_, windows_, skin_, nullptr, nullptr, nullptr}; }

  testing_support::TempDir movies_;
  control::MovieFolderSkin skin_{movies_.path()};
  control::ActiveWindowStack windows_{loop_};
  std::string pageSaw_;  // read only after the page thread is joined or done
  std::atomic<int> answersSent_{0};
};

TEST_F(DialogsTest, ModalMessageWaitsForTheAnswerFromItsMovie) {
  const struct {
    const char* answer;
    int result;
  } cases[] = {{"OK", 1}, {"YES", 6}, {"NO", 7}, {"CANCEL", 2}, {"CLOSE", 8}, {"MAYBE", 2}};
  for (const auto& c : cases) {
    CMsgDlg dialog(Host(), "Delete the part?", 2);
    pageSaw_.clear();
    std::thread page = AnswerFromPage(dialog.view().id(), c.answer);
    // Blocks and runs the loop until the page thread's answer arrives.
    const int result = dialog.DoModal();
    page.join();
    EXPECT_EQ(result, c.result) << c.answer;
    EXPECT_EQ(pageSaw_, "<string>Delete the part?</string><number>2</number>") << c.answer;
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("\"kind\":\"dialog\"")));
    EXPECT_EQ(windows_.Active(), 0u);
  }
}

TEST_F(DialogsTest, NestedMessageAnswersReachTheTopmostDialog) {
  CMsgDlg outer(Host(), "outer", 1);
  int innerResult = 0;
  // While the outer dialog waits, the program asks a second question; its
  // answer must end the inner dialog only.
  loop_.PostTask([&] {
    CMsgDlg inner(Host(), "inner", 2);
    std::thread page = AnswerFromPage(inner.view().id(), "NO");
    innerResult = inner.DoModal();
    page.join();
    std::thread outerPage = AnswerFromPage(outer.view().id(), "OK");
    outerPage.detach();
  });
  EXPECT_EQ(outer.DoModal(), 1);
  EXPECT_EQ(innerResult, 7);
  // The predicate is never true, so this just runs the loop for 50 ms after both dialogs end.
  loop_.RunUntil([] { return false; }, std::chrono::milliseconds(50));
}

TEST_F(DialogsTest, MessageWithoutItsMovieIsCancelledAtOnce) {
  // With no message movie, the dialog returns cancel without ever showing a frame.
  std::filesystem::remove(movies_.File("message.html"));
  CMsgDlg dialog(Host(), "text", 1);
  EXPECT_EQ(dialog.DoModal(), bridge::kResultCancel);
  EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("dialog")));
}

TEST_F(DialogsTest, QuittingWhileAMessageWaitsCancelsIt) {
  CMsgDlg dialog(Host(), "text", 1);
  // The quit task is posted first and runs inside DoModal's own loop.
  loop_.PostTask([&] { loop_.Quit(); });
  EXPECT_EQ(dialog.DoModal(), bridge::kResultCancel);
}

TEST_F(DialogsTest, PlacementFollowsTheMainViewAndTheDesktopFlag) {
  {
    CMsgDlg hidden(Host(), "a", 1);
    ASSERT_TRUE(hidden.Create());
    // The placement is desktop while no main view is shown, parent once the main frame is shown,
    // and desktop again when desktopCentred is set.
    EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"placement\":\"desktop\""));  // main view not shown
  }
  CWebView main(*shell_, "main");
  main.LoadMovieText("<p>main</p>");
  shell_->ShowMainFrame("main");
  {
    CMsgDlg over(Host(), "b", 1);
    ASSERT_TRUE(over.Create());
    EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"placement\":\"parent\""));
  }
  CMsgDlg::Options desktop;
  desktop.desktopCentred = true;
  CMsgDlg centred(Host(), "c", 1, desktop);
  ASSERT_TRUE(centred.Create());
  EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"placement\":\"desktop\""));
  EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"width\":440,\"height\":240"));
}

TEST_F(DialogsTest, ModelessPopupClosesItselfOnItsResult) {
  CMsgDlg::Options popup;
  popup.movie = control::kMoviePopupNew;
  popup.popupType = 1;
  CMsgDlg dialog(Host(), "", 0, popup);
  int closedWith = 0;
  // A modeless popup: Create returns at once, and the callback later receives the result.
  ASSERT_TRUE(dialog.Create([&](int result) { closedWith = result; }));
  EXPECT_EQ(dialog.commands().viewKind(), bridge::ViewKind::kSongPopup);
  EXPECT_NE(windows_.Active(), 0u);
  EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"label\":\"New song\""));
  auto answer = PostWhileDispatching("/view/" + dialog.view().id() + "/invoke", Invoke("App_SetMessageBoxResult", "CANCEL"));
  ASSERT_TRUE(answer);
  loop_.RunUntil([&] { return closedWith != 0; }, std::chrono::seconds(5));
  // The CANCEL answer gives 2, and the popup closes itself and leaves the window stack.
  EXPECT_EQ(closedWith, 2);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(windows_.Active(), 0u);
}

TEST_F(DialogsTest, LoadingDialogPushesItsProgressInTheEditionsStyle) {
  {
    CLoadingDlg loading(Host(), "QLN");
    ASSERT_TRUE(loading.Show());
    EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"label\":\"Loading\""));
    loading.SetPos(30);
    // The position is clamped, so 140 becomes 100.
    loading.SetPos(140);
    EXPECT_EQ(loading.position(), 100);
    // Reads the view's events until the clamped 100 has been pushed.
    const std::string events = ReadEventsUntil(loading.view().id(), "<number>100</number>");
    EXPECT_THAT(events, HasSubstr("Flash_SetLoadingProgress\" returntype=\"String\"><arguments>"
                                  "<number>30</number><string>picture</string>"));
    EXPECT_THAT(events, HasSubstr("<number>100</number><string>picture</string>"));
    loading.Close();
    EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("Loading")));
  }
  // QLNENG selects the standard progress style, and Show fails once loading.html is gone.
  CLoadingDlg english(Host(), "QLNENG");
  EXPECT_EQ(english.style(), CLoadingDlg::ProgressStyle::kStandard);
  std::filesystem::remove(movies_.File("loading.html"));
  EXPECT_FALSE(english.Show());
}

}  // namespace

namespace {

class PresenterTest : public DialogsTest {};

TEST_F(PresenterTest, SentFromAWorkerItWaitsForTheAnswerPostedItReturnsAtOnce) {
  std::ofstream(movies_.File("recmessage.html")) << "<p>notice</p>";
  // With Send, a worker's call blocks until the page answers; with Post, the call returns
  // kResultNone at once and the message is queued.
  control::MessageDialogPresenter presenter(Host());
  std::atomic<int> result = -1;
  // The worker's message becomes the first message view; the page answers it.
  std::thread page = AnswerFromPage("message", "YES");
  std::thread worker([&] {
    result = presenter.PresentMessage(settings::MessageType::YesNo, "Save changes?", settings::Delivery::Send);
  });
  loop_.RunUntil([&] { return result != -1; }, std::chrono::seconds(10));
  page.join();
  worker.join();
  EXPECT_EQ(result, settings::kResultYes);
  EXPECT_EQ(pageSaw_, "<string>Save changes?</string><number>2</number>");

  EXPECT_EQ(presenter.PresentMessage(settings::MessageType::DailyNotice, "", settings::Delivery::Post),
            settings::kResultNone);
  EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("dialog")));  // queued, not shown yet
  std::thread notice = AnswerFromPage("message2", "OK");
  // Waits until the queued notice has been shown and answered.
  loop_.RunUntil([&] { return answersSent_ == 2; }, std::chrono::seconds(10));
  notice.join();
  // The notice is shown with empty text and type 7.
  EXPECT_EQ(pageSaw_, "<string></string><number>7</number>");
  loop_.RunUntil([&] { return shell_->FramesJson().find("dialog") == std::string::npos; }, std::chrono::seconds(5));
  EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("dialog")));
}

}  // namespace
