/*
 * Tests how a CWebView meets the shell's HTTP side. Commands posted to /view/<id>/invoke run
 * through the view's command object on the loop thread and answer with its reply. Flash pushes
 * reach the view's event stream, and failed call results sent back end up in the trace log.
 * ShellFixture supplies shell_, loop_ and session_ along with the request and stream helpers.
 * Further tests cover serving the movie from memory, the frames JSON of the main and dialog
 * frames, and the parsers for view paths and shape records.
 */
#include "control/ViewShell.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "ShellFixture.h"
#include "TempDir.h"
#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/CFlashUI_Etc.h"
#include "bridge/BridgeTestDoubles.h"
#include "control/CWebView.h"
#include "control/ShapeRecord.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A command object with two test commands: one answers, one serves a second
// request of the same view from inside its own handler (a nested loop).
class TestCommands : public CFlashUI_Etc {
 public:
  // loopThread records the constructing thread, which is the test's loop thread; App_Echo clears
  // threadOk if it ever runs on any other thread.
  TestCommands() {
    commands_.Add("App_Echo", [this](const CFlashRequest& request) {
      threadOk = threadOk && loopThread == std::this_thread::get_id();
      CFlashReply(view()).ReturnString(request.Text(0) + "!");
    });
    // App_Silent sends no reply, which the test expects to come back as an empty 200 body.
    commands_.Add("App_Silent", [](const CFlashRequest&) {});
    commands_.Add("App_Nested", [this](const CFlashRequest&) {
      // The nested request runs and replies before the outer reply is made, so both replies are
      // pending at the same time.
      if (nested) nested();
      CFlashReply(view()).ReturnString("outer");
    });
  }
  std::function<void()> nested;
  std::thread::id loopThread = std::this_thread::get_id();
  bool threadOk = true;
};

class ViewShellTest : public control_test::ShellFixture {};

TEST_F(ViewShellTest, RequestRunsOnTheUiThreadAndAnswersWithTheReply) {
  TestCommands commands;
  CWebView view(*shell_, "main");
  view.SetCommands(&commands);

  auto echo = PostWhileDispatching("/view/main/invoke", Invoke("App_Echo", "a&amp;b"));
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->status, 200);
  // The argument arrives as escaped XML and the reply keeps that escaping: a&amp;b becomes
  // <string>a&amp;b!</string>.
  EXPECT_EQ(echo->body, "<string>a&amp;b!</string>");
  EXPECT_TRUE(commands.threadOk);

  auto silent = PostWhileDispatching("/view/main/invoke", Invoke("App_Silent"));
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->status, 200);
  EXPECT_EQ(silent->body, "");

  // A view id that no CWebView registered gets 404.
  auto unknown = PostWhileDispatching("/view/nobody/invoke", Invoke("App_Echo"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(ViewShellTest, RepliesOfNestedRequestsDoNotCross) {
  TestCommands commands;
  CWebView view(*shell_, "main");
  view.SetCommands(&commands);
  commands.SetView(&view);
  // A second request of the same view is served while the first one waits
  // in a nested loop; each gets its own reply.
  std::string inner;
  // ServeRequest is called directly, without HTTP; inner is filled from inside App_Nested.
  commands.nested = [&] { inner = view.ServeRequest(Invoke("App_Echo", "in")); };
  // The outer call must still return "outer" even though the inner request replied in between.
  EXPECT_EQ(view.ServeRequest(Invoke("App_Nested")), "<string>outer</string>");
  EXPECT_EQ(inner, "<string>in!</string>");
}

TEST_F(ViewShellTest, PushesReachTheViewStreamAndFailedOnesAreLogged) {
  bridge_test::TraceCapture trace;
  CWebView view(*shell_, "main");
  // The text's angle brackets are escaped inside the pushed invoke XML.
  CFlashCall(&view, "Flash_SetTitleText").AddString("Song <1>").Invoke();
  const std::string events = ReadEventsUntil("main", "Flash_SetTitleText");
  EXPECT_THAT(events, HasSubstr("data: <invoke name=\"Flash_SetTitleText\" returntype=\"String\"><arguments>"
                                "<string>Song &lt;1&gt;</string></arguments></invoke>"));

  const std::string failed = "<invoke name=\"Flash_Missing\"><arguments></arguments></invoke>";
  auto report = NewClient()->Post("/view/main/callresult", {{control::ViewServer::kSessionHeader, session_}}, failed, "application/xml");
  ASSERT_TRUE(report);
  // A call result is accepted with 204 and no body.
  EXPECT_EQ(report->status, 204);
  // The log line appears only once the loop runs, so the loop is run until a trace line shows up,
  // for at most five seconds.
  loop_.RunUntil([&] { return !trace.Lines().empty(); }, std::chrono::seconds(5));
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_THAT(trace.Lines()[0].text, HasSubstr(failed));

  // The per-second CPU push is never logged, and junk is ignored.
  for (const char* body : {"<invoke name=\"Flash_CPUUsage\"/>", "not xml"})
    ASSERT_TRUE(NewClient()->Post("/view/main/callresult", {{control::ViewServer::kSessionHeader, session_}}, body, "application/xml"));
  // The predicate is never true, so the loop runs the full 100 ms and any late log would land
  // before the count is checked.
  loop_.RunUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(trace.Lines().size(), 1u);
}

TEST_F(ViewShellTest, MovieIsServedFromMemoryAndItsFrameReloads) {
  testing_support::TempDir dir;
  const std::string path = dir.File("riffbox.html");
  std::ofstream(path) << "<p>first</p>";
  CWebView view(*shell_, "main");
  auto client = NewClient();
  // Before LoadMovie the view has no movie, so the request gets 404.
  EXPECT_EQ(client->Get("/view/main/movie", {{control::ViewServer::kSessionHeader, session_}})->status, 404);

  view.LoadMovie(0, path);
  std::filesystem::remove(path);  // the view keeps its own copy
  auto movie = client->Get("/view/main/movie", {{control::ViewServer::kSessionHeader, session_}});
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->status, 200);
  EXPECT_EQ(movie->body, "<p>first</p>");
  EXPECT_THAT(movie->get_header_value("Content-Type"), HasSubstr("text/html"));

  EXPECT_FALSE(shell_->MainViewShown());
  shell_->ShowMainFrame("main");
  EXPECT_TRUE(shell_->MainViewShown());
  // The frame's src carries the view id and a version, v=1; LoadMovieText raises it to v=2, which
  // changes the frame address.
  EXPECT_THAT(shell_->FramesJson(), HasSubstr("\"src\":\"/view/main/movie?view=main&v=1\""));
  view.LoadMovieText("<p>second</p>");
  EXPECT_THAT(shell_->FramesJson(), HasSubstr("v=2"));
  EXPECT_EQ(client->Get("/view/main/movie", {{control::ViewServer::kSessionHeader, session_}})->body, "<p>second</p>");
  // The shell's stream got a snapshot for each change.
  EXPECT_THAT(ReadEventsUntil("shell", "v=2"), HasSubstr("v=2"));
}

TEST_F(ViewShellTest, DialogFramesCarryShapeDimmingAndPlacement) {
  CWebView main(*shell_, "main");
  CWebView dialog(*shell_, "message");
  dialog.LoadMovieText("<p>m</p>");
  control::DialogFrame frame;
  frame.viewId = "message";
  frame.label = "Message \"quoted\"";
  // The eight numbers show up in the JSON as width 420, height 200, region [10,10,410,190] and
  // corner [16,12].
  frame.shape = *control::ParseShapeRecord("420,200,410,190,16,12,10,10");
  frame.placement = shell_->PlacementFor(false);
  EXPECT_EQ(frame.placement, control::DialogPlacement::kDesktop);  // no main view yet
  shell_->OpenDialogFrame(frame);
  const std::string json = shell_->FramesJson();
  // Quotes in the label are escaped with backslashes in the JSON.
  EXPECT_THAT(json, HasSubstr("\"label\":\"Message \\\"quoted\\\"\""));
  EXPECT_THAT(json, HasSubstr("\"width\":420,\"height\":200,\"region\":[10,10,410,190],\"corner\":[16,12]"));
  EXPECT_THAT(json, HasSubstr("\"dims\":true,\"placement\":\"desktop\""));

  main.LoadMovieText("<p>main</p>");
  shell_->ShowMainFrame("main");
  // Once the main frame is shown, PlacementFor(false) places over the parent and
  // PlacementFor(true) still places on the desktop.
  EXPECT_EQ(shell_->PlacementFor(false), control::DialogPlacement::kOverParent);
  EXPECT_EQ(shell_->PlacementFor(true), control::DialogPlacement::kDesktop);
  // Stacking order: the main frame first.
  EXPECT_LT(shell_->FramesJson().find("\"id\":\"main\""), shell_->FramesJson().find("\"id\":\"message\""));
  shell_->CloseFrame("message");
  // After CloseFrame the dialog's id no longer appears anywhere in the JSON.
  EXPECT_THAT(shell_->FramesJson(), Not(HasSubstr("message")));
}

TEST(ViewPaths, SplitOnlyWellFormedViewPaths) {
  std::string id, what;
  EXPECT_TRUE(control::SplitViewPath("/view/main/invoke", id, what));
  EXPECT_EQ(id, "main");
  EXPECT_EQ(what, "invoke");
  // Rejected paths include a missing part, an empty id, a dot in the id, an extra segment, a wrong
  // prefix and a 33-character id.
  for (const char* bad : {"/view/main", "/view//invoke", "/view/a.b/invoke", "/view/main/x/y", "/other/main/invoke",
                          "/view/012345678901234567890123456789012/invoke"})
    EXPECT_FALSE(control::SplitViewPath(bad, id, what)) << bad;
}

TEST(ShapeRecords, ParseLikeTheSkinStoresThem) {
  const auto shape = control::ParseShapeRecord("800,600,800,600,10,10,0,0");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->width, 800);
  EXPECT_EQ(shape->height, 600);
  EXPECT_EQ(shape->cornerWidth, 10);
  EXPECT_EQ(shape->cornerHeight, 10);
  // A leading space, text after a number ("200x" reads as 200) and a ninth field are all
  // tolerated.
  const auto loose = control::ParseShapeRecord(" 420,200x,410,190,16,12,10,10,99");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->height, 200);
  EXPECT_EQ(loose->top, 10);
  // An empty record, seven fields, a zero width and non-numbers are rejected.
  for (const char* bad : {"", "1,2,3,4,5,6,7", "0,600,800,600,10,10,0,0", "a,b,c,d,e,f,g,h"})
    EXPECT_FALSE(control::ParseShapeRecord(bad)) << bad;
}

}  // namespace
