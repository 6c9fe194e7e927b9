// The desktop window under a virtual display (ctest runs this binary through
// xvfb-run): a real WebKitGTK window shows the control's shell page served
// by a real view shell with the built movies, the page reaches its state,
// a screenshot shows it, and the close button asks instead of closing.
#include "host/GtkHostWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "GtkTestSupport.h"
#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/DialogSkin.h"
#include "control/SkinMovies.h"
#include "control/ViewShell.h"
#include "platform/EventLoop.h"

namespace host {
namespace {

using host_test::ColoursInSnapshot;
using host_test::PumpUntil;
using host_test::RunInPage;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The control's side: the UI thread with the shell and the main view.
class ShellThread {
 public:
  ShellThread() {
    std::promise<std::string> url;
    std::future<std::string> ready = url.get_future();
    thread_ = std::thread([this, &url] {
      platform::EventLoop loop;
      control::ViewShell shell(loop);
      const std::string movies = std::string(RIFFBOX_BINARY_DIR) + "/movies";
      shell.SetShellPage(ReadFile(movies + "/shell.html"));
      control::MovieFolderSkin skin(movies);
      CFlashUI_Etc commands;
      CWebView mainView(shell, shell.NewViewId("main"));
      mainView.SetCommands(&commands);
      const bool loaded = skin.LoadMovie(mainView, control::kMovieMain);
      shell.ShowMainFrame(mainView.id());
      url.set_value(loaded && shell.Start() ? shell.OneTimeUrl() : "");
      loop_ = &loop;
      started_.set_value();
      loop.Run();
      shell.Stop();
    });
    url_ = ready.get();
    started_.get_future().wait();
  }
  ~ShellThread() {
    loop_->Quit();
    thread_.join();
  }
  const std::string& Url() const { return url_; }

 private:
  std::thread thread_;
  std::promise<void> started_;
  platform::EventLoop* loop_ = nullptr;
  std::string url_;
};

TEST(HostWindowTest, WindowShowsTheShellPageAndItsCloseButtonOnlyAsks) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (run through xvfb-run)";
  ShellThread control;
  ASSERT_FALSE(control.Url().empty());

  int closeRequests = 0;
  std::string loadedAddress;
  GtkHostWindow::Handlers handlers;
  std::string dropped;
  handlers.closeRequested = [&] { ++closeRequests; };
  handlers.fileDropped = [&](const std::string& path) { dropped = path; };
  handlers.pageLoaded = [&](const std::string& address) { loadedAddress = address; };
  GtkHostWindow window(std::move(handlers), 800, 600);

  // As the control's thread would call them.
  std::thread([&] {
    window.SetTitle("RiffBox");
    window.Resize(980, 660);
    window.ShowPage(control.Url());
  }).join();
  ASSERT_TRUE(PumpUntil([&] { return !loadedAddress.empty(); })) << "the shell page never finished loading";
  EXPECT_TRUE(window.Visible());
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window.Window())), "RiffBox");
  // The one-time address opened the session and landed on the shell page.
  EXPECT_EQ(loadedAddress.substr(loadedAddress.rfind('/')), "/") << loadedAddress;

  // The page is the shell with its main frame, as the control described it.
  const auto frames = RunInPage(window.WebView(),
                                "const r = await fetch('/view/shell/state', {headers: {'X-RiffBox-Session':"
                                "  sessionStorage.getItem('riffbox.session')}});"
                                "const s = await r.json();"
                                "return s.frames.map(f => f.kind + ':' + f.id).join(',') + ' iframes:' +"
                                "  document.querySelectorAll('iframe').length;");
  EXPECT_EQ(frames, "main:main iframes:1");
  // The main movie inside it reached the program over its channel.
  const auto movieState = RunInPage(window.WebView(),
                                    "for (let i = 0; i < 200; ++i) {"
                                    "  const doc = document.querySelector('iframe')?.contentDocument;"
                                    "  const state = doc?.querySelector('#state')?.textContent;"
                                    "  if (state === 'Connected') return state;"
                                    "  await new Promise(r => setTimeout(r, 50));"
                                    "}"
                                    "return 'not connected';");
  EXPECT_EQ(movieState, "Connected");

  const std::string screenshot = std::string(RIFFBOX_BINARY_DIR) + "/host-window.png";
  EXPECT_GT(ColoursInSnapshot(window.WebView(), screenshot), 4u) << "the window shows a blank page (" << screenshot << ")";

  gtk_window_close(GTK_WINDOW(window.Window()));
  PumpUntil([&] { return closeRequests > 0; }, std::chrono::seconds(5));
  EXPECT_EQ(closeRequests, 1);
  EXPECT_TRUE(gtk_widget_get_visible(window.Window())) << "the window closed without the control's consent";

  // A song file dropped on the view is handed over, not shown as a page.
  EXPECT_FALSE(window.OnNavigation("file:///home/me/My%20Song.rbw"));
  EXPECT_EQ(dropped, "/home/me/My Song.rbw");
  EXPECT_TRUE(window.OnNavigation(control.Url().substr(0, control.Url().find("/open")) + "/view/main/movie"));
}

}  // namespace
}  // namespace host
