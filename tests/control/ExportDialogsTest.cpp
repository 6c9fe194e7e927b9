// The control's export pieces that need no render: the export's size and
// time estimate, the file it proposes, and the upload gate's dialog as the
// control shows it (read from the view server the way a page would).
#include <gmock/gmock.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "control/ControlExports.h"
#include "control/ExportProgressView.h"
#include "control/UploadProgressView.h"
#include "control/ViewShell.h"
#include "export/ExportMessages.h"
#include "platform/EventLoop.h"

namespace {

using ::testing::HasSubstr;

TEST(ExportEstimateTest, SizeAndTimeLeftOfTheRunningStep) {
  struct Case {
    double bytes;
    int percent;
    double seconds;
    const char* text;
  };
  // The time left scales the elapsed seconds by the share still to do. 25% after 10 s means 40 s
  // in all and 30 s left, shown as "0:30"; 10% after 9 s leaves 81 s, shown as "1:21". At 0%
  // nothing is known yet, at 100% nothing is left, and a zero size drops the size part.
  const Case cases[] = {
      {4.2e6, 0, 0, "About 4.2 MB"},                  // nothing known about the time yet
      {4.2e6, 25, 10, "About 4.2 MB, 0:30 left"},     // a quarter in 10 s: 30 s to go
      {850e3, 50, 61, "About 850 kB, 1:01 left"},
      {4.2e6, 100, 40, "About 4.2 MB"},               // done: no time left to show
      {0, 10, 9, "1:21 left"},                        // no size known
  };
  for (const Case& c : cases) EXPECT_EQ(control::ExportEstimateText(c.bytes, c.percent, c.seconds), c.text);
  // A 3-minute song as MP3 at 128 kbit/s is about 2.9 MB; as WAV about 32 MB.
  EXPECT_NEAR(control::EstimatedBytesPerSecond(exporting::kFormatMp3, 128) * 180, 2.88e6, 1e3);
  EXPECT_NEAR(control::EstimatedBytesPerSecond(exporting::kFormatWav, 128) * 180, 31.75e6, 1e4);
}

TEST(ExportEstimateTest, ProposedFileNamesStayInTheFolder) {
  struct Case {
    const char* title;
    int format;
    const char* name;
  };
  // Slashes become underscores, so "../../etc/passwd" gives ".._.._etc_passwd", and dropping its
  // leading dots leaves "_.._etc_passwd". Both ".." and "" leave nothing, so they fall back to
  // "Untitled". Each of : * ? " < > | becomes one underscore.
  const Case cases[] = {
      {"My song", exporting::kFormatMp3, "My song.mp3"},
      {"../../etc/passwd", exporting::kFormatWav, "_.._etc_passwd.wav"},
      {"..", exporting::kFormatFlac, "Untitled.flac"},
      {"", exporting::kFormatOgg, "Untitled.ogg"},
      {"a:b*c?\"d\"<e>|f", exporting::kFormatWma, "a_b_c__d__e__f.wma"},
      {" .hidden ", exporting::kFormatMp3, "hidden.mp3"},
      {"노래 제목", exporting::kFormatMp3, "노래 제목.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control::ProposedExportPath("/home/u/RiffBox", c.title, c.format), std::string("/home/u/RiffBox/") + c.name)
        << c.title;
}

// The gate's dialog in a view shell of its own, its pushes read like a page.
class UploadViewTest : public ::testing::Test {
 protected:
  // The "/open" path of the one-time address answers with a redirect. Its Location carries the
  // session secret that every later events or invoke request sends in the session header.
  void SetUp() override {
    shell_.SetShellPage("<html></html>");
    ASSERT_TRUE(shell_.Start());
    const std::string url = shell_.OneTimeUrl();
    port_ = std::stoi(url.substr(url.rfind(':') + 1));
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Get(url.substr(url.find("/open")).c_str());
    ASSERT_TRUE(result);
    // The session secret travels in the landing address's fragment.
    const std::string landing = result->get_header_value("Location");
    // Everything after the first '=' in the landing address is taken as the secret.
    session_ = landing.substr(landing.find('=') + 1);
    ASSERT_FALSE(session_.empty()) << landing;
  }
  void TearDown() override { shell_.Stop(); }

  // Runs `request` on a page thread while this (the UI) thread dispatches.
  void AsPage(const std::function<void(httplib::Client&)>& request) {
    // Replies are produced on the UI loop, so the request runs on its own thread while this one
    // dispatches. The done flag is only set through a posted task, so it is read and written on
    // this thread alone.
    bool done = false;
    std::thread page([&] {
      httplib::Client client("127.0.0.1", port_);
      // The events stream stays open, so this half-second timeout is what ends the read once the
      // view has been quiet that long.
      client.set_read_timeout(0, 500000);
      request(client);
      loop_.PostTask([&] { done = true; });
    });
    loop_.RunUntil([&] { return done; }, std::chrono::seconds(10));
    page.join();
  }
  std::string LastProgressState(const std::string& viewId) {
    std::string stream;
    AsPage([&](httplib::Client& client) {
      client.Get(("/view/" + viewId + "/events").c_str(), {{control::ViewServer::kSessionHeader, session_}}, [&](const char* data, size_t length) {
        stream.append(data, length);
        return true;
      });
    });
    // Only the last progress push counts, so earlier states in the stream cannot match; if there
    // is none, the result is empty.
    const size_t last = stream.rfind("Flash_SetProgressState");
    return last == std::string::npos ? std::string() : stream.substr(last);
  }
  void PressCancel(const std::string& viewId) {
    AsPage([&](httplib::Client& client) {
      client.Post(("/view/" + viewId + "/invoke").c_str(), {{control::ViewServer::kSessionHeader, session_}},
                  "<invoke name=\"App_ProgressCancel\" returntype=\"xml\"><arguments></arguments></invoke>",
                  "application/xml");
    });
  }
  // The prefix "id":" is six characters, so the id runs from at + 6 up to the next quote and still
  // starts with "progress". The result is empty when no progress frame is listed.
  std::string OpenProgressView() {
    const std::string frames = shell_.FramesJson();
    const size_t at = frames.find("\"id\":\"progress");
    if (at == std::string::npos) return {};
    return frames.substr(at + 6, frames.find('"', at + 6) - at - 6);
  }

  // Declaration order builds the loop before the shell, window stack and host that take it, and
  // destroys it after them.
  platform::EventLoop loop_;
  control::ViewShell shell_{loop_};
  control::ActiveWindowStack windows_{loop_};
  control::MovieFolderSkin skin_{"/nonexistent"};
  control::DialogHost host_{loop_, shell_, windows_, skin_, nullptr, nullptr, nullptr};
  int port_ = 0;
  std::string session_;
};

TEST_F(UploadViewTest, ShowsStepTextsAndProgressAndForgetsTheGatesCancelWhenHidden) {
  control::UploadProgressView view(host_);
  int cancels = 0;
  view.ShowUploadDialog("3/3", "My work", "About my work", [&] { ++cancels; });
  const std::string id = OpenProgressView();
  ASSERT_FALSE(id.empty()) << shell_.FramesJson();
  // The pushed state lists the title, the step, the step text with its percent, the bare number
  // and the description, in that order.
  view.SetUploadProgress(40);
  EXPECT_THAT(LastProgressState(id), HasSubstr("<string>My work</string><string>3/3</string><string>Uploading 40%"
                                               "</string><number>40</number><string>About my work</string>"));
  PressCancel(id);
  EXPECT_EQ(cancels, 1);

  view.HideUploadDialog();
  EXPECT_FALSE(view.IsOpen());
  EXPECT_EQ(OpenProgressView(), "");
  PressCancel(id);
  EXPECT_EQ(cancels, 1) << "the gate's code is not called once its dialog is gone";
}

TEST_F(UploadViewTest, WorkerTasksRunOnTheUiThreadAndTheModalLoopEndsWithTheUpload) {
  control::UploadProgressView view(host_);
  std::atomic<bool> ended{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    view.PostToUi([&] {
      ranOn = std::this_thread::get_id();
      ended = true;
    });
  });
  // RunModal dispatches on this thread until the posted task has run, so the thread id the task
  // records must be this one's.
  view.RunModal([&] { return ended.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(UploadViewTest, ExportViewShowsTheEstimateUnderTheProgress) {
  // At 0% the text under the progress shows only the 2.9e6-byte size, as in the 0% estimate case.
  control::ExportProgressView view(host_, "Export", 2.9e6);
  view.Open([] {});
  view.SetStep("1/3");
  view.SetProgress("Rendering", 0);
  const std::string id = OpenProgressView();
  ASSERT_FALSE(id.empty());
  EXPECT_THAT(LastProgressState(id), HasSubstr("<string>1/3</string><string>Rendering 0%</string><number>0</number>"
                                               "<string>About 2.9 MB</string>"));
}

}  // namespace
