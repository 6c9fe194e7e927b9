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

#include "bridge/CFlashUI_Etc.h"
#include "control/CWebView.h"
#include "control/DialogSkin.h"
#include "control/SkinMovies.h"
#include "control/ViewShell.h"
#include "platform/EventLoop.h"

namespace host {
namespace {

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

// Runs GTK until `done` or the time-out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!gtk_main_iteration_do(FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs an async JavaScript function body in the page; its result as text.
std::optional<std::string> RunInPage(WebKitWebView* view, const char* body) {
  struct Result {
    bool done = false;
    std::optional<std::string> text;
  } result;
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value) {
          gchar* text = jsc_value_to_string(value);
          r->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r->text = std::string("error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        r->done = true;
      },
      &result);
  if (!PumpUntil([&] { return result.done; })) return std::nullopt;
  return result.text;
}

// Distinct colours in the visible page: a blank or unpainted view has one.
size_t ColoursInSnapshot(WebKitWebView* view, const std::string& pngPath) {
  cairo_surface_t* surface = nullptr;
  bool done = false;
  struct Shot {
    cairo_surface_t** surface;
    bool* done;
  } shot{&surface, &done};
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        *s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
        *s->done = true;
      },
      &shot);
  if (!PumpUntil([&] { return done; }) || !surface) return 0;
  cairo_surface_write_to_png(surface, pngPath.c_str());
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  std::set<uint32_t> colours;
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < 300; y += 3) {
    for (int x = 0; x < 400; x += 3) colours.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
  }
  cairo_surface_destroy(image);
  cairo_surface_destroy(surface);
  return colours.size();
}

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
                                "const r = await fetch('/view/shell/state');"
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
