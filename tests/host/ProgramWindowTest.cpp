// The program as a user meets it, in a virtual display: the launcher's start
// over a program folder with the real control library, the skin package and
// the content test pack, the reference service on loopback, the desktop
// window showing the control, and the close button asking before the
// program ends. Only the process is this test's own: the same parts as
// RiffBoxUI's main, without its GTK main loop.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "GtkTestSupport.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "host/CRiffBoxUIApp.h"
#include "host/ControlThread.h"
#include "host/GtkHostWindow.h"
#include "platform/IniFile.h"
#include "server/ServiceFixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using host_test::ColoursInSnapshot;
using host_test::PumpUntil;
using host_test::RunInPage;
using testing_support::ScopedEnv;
using testing_support::TempDir;

const std::string kBin = std::string(RIFFBOX_BINARY_DIR) + "/bin";
const std::string kPack = std::string(RIFFBOX_BINARY_DIR) + "/testpack";

// A program folder as an installation lays it out, pointed at `port`.
std::string MakeProgramFolder(const std::string& root, int port) {
  const std::string program = root + "/riffbox";
  fs::create_directories(program);
  for (const char* file : {"libRiffBoxCtrl.so", "QLN.rbs", "QLNENG.rbs"}) {
    fs::create_symlink(kBin + "/" + file, program + "/" + file);
  }
  for (const char* file : {"pattern.dat", "event.dat"}) fs::create_symlink(kPack + "/" + file, program + "/" + file);
  for (const char* item : {"config.ini", "preference.xml", "ShortCutList.xml", "kor_ini", "eng_ini", "jpn_ini"}) {
    fs::copy(kBin + "/" + item, program + "/" + item, fs::copy_options::recursive);
  }
  platform::IniFile config(program + "/config.ini");
  const std::string portText = std::to_string(port);
  EXPECT_TRUE(config.WriteString("OPTIONS", "RIFFBOX_DB_URL", "127.0.0.1") &&
              config.WriteString("OPTIONS", "RIFFBOX_PORT", portText) &&
              config.WriteString("OPTIONS", "RIFFBOX_PUMP_URL", "127.0.0.1") &&
              config.WriteString("OPTIONS", "RIFFBOX_PUMP_PORT", portText) &&
              config.WriteString("OPTIONS", "SoundOutput", "nosound"));
  return program;
}

// The open message dialog's text once it is ready, "" when none shows up.
std::optional<std::string> MessageText(GtkHostWindow& window) {
  return RunInPage(window.WebView(),
                   "for (let i = 0; i < 300; ++i) {"
                   "  const doc = document.querySelector('iframe[name^=message]')?.contentDocument;"
                   "  if (doc?.body?.dataset.state === 'ready') return doc.querySelector('.dialog-text').textContent;"
                   "  await new Promise(r => setTimeout(r, 50));"
                   "}"
                   "return '';");
}

// Clicks `answer` in the open message dialog.
std::optional<std::string> Click(GtkHostWindow& window, const std::string& answer) {
  return RunInPage(window.WebView(),
                   ("const doc = document.querySelector('iframe[name^=message]').contentDocument;"
                    "doc.querySelector('button[data-answer=" +
                    answer + "]').click(); return 'clicked';")
                       .c_str());
}

// Whether the message dialog went from the page.
std::optional<std::string> MessageClosed(GtkHostWindow& window) {
  return RunInPage(window.WebView(),
                   "for (let i = 0; i < 200; ++i) {"
                   "  if (!document.querySelector('iframe[name^=message]')) return 'closed';"
                   "  await new Promise(r => setTimeout(r, 50));"
                   "}"
                   "return 'still open';");
}

TEST(ProgramWindowTest, WindowShowsTheControlAndClosingAsksFirst) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (run through xvfb-run)";
  ASSERT_TRUE(fs::exists(kPack + "/pattern.dat")) << "the test pack is built with the tests";
  TempDir root;
  ScopedEnv home("HOME", root.path());
  ScopedEnv cache("XDG_CACHE_HOME", root.File("cache"));
  ScopedEnv config("XDG_CONFIG_HOME", root.File("config"));
  ScopedEnv documents("XDG_DOCUMENTS_DIR", root.File("documents"));
  fs::create_directories(root.File("run"));
  fs::create_directories(root.File("tmp"));

  server::ServiceOptions options;
  options.contentFolder = kPack;
  options.dataFolder = root.File("service");
  options.port = 0;
  options.threads = 4;
  server_testing::RunningService service(options);
  const std::string program = MakeProgramFolder(root.path(), service.port());

  CRiffBoxUIApp app(HostFolders{program, root.File("tmp")}, root.File("run"));
  const AppStart start = app.InitInstance({});
  ASSERT_EQ(start.next, AppStart::Next::kRunDialog) << start.message;

  std::unique_ptr<ControlThread> control;
  bool loaded = false;
  GtkHostWindow::Handlers handlers;
  handlers.closeRequested = [&] { control->Post([](CRiffBoxUIDlg& d) { d.OnCloseRequested(); }); };
  handlers.pageLoaded = [&](const std::string&) { loaded = true; };
  GtkHostWindow window(std::move(handlers), 800, 600);
  std::atomic<bool> ended{false};
  control = std::make_unique<ControlThread>(app, window, [&] { ended = true; });
  control->Start();

  ASSERT_TRUE(PumpUntil([&] { return loaded; }, std::chrono::seconds(60))) << "the shell page never loaded";
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window.Window())), "리프박스");
  const auto mainFrame = RunInPage(window.WebView(),
                                   "for (let i = 0; i < 300; ++i) {"
                                   "  const s = await (await fetch('/view/shell/state', {headers: {'X-RiffBox-Session':"
                                   "    sessionStorage.getItem('riffbox.session')}})).json();"
                                   "  const doc = document.querySelector('iframe[name=main]')?.contentDocument;"
                                   "  if (s.frames.some(f => f.kind === 'main') && doc?.readyState === 'complete' &&"
                                   "      doc.body?.childElementCount > 0) {"
                                   "    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
                                   "    await new Promise(r => setTimeout(r, 500));"
                                   "    return 'main shown';"
                                   "  }"
                                   "  await new Promise(r => setTimeout(r, 50));"
                                   "}"
                                   "return 'no main view';");
  EXPECT_EQ(mainFrame, "main shown");
  // A first start greets the user with the new-song popup and its genres.
  const auto popup = RunInPage(window.WebView(),
                               "for (let i = 0; i < 600; ++i) {"
                               "  const doc = document.querySelector('iframe[name=popup]')?.contentDocument;"
                               "  if (doc?.querySelectorAll('.choices .choice').length > 0) return 'genres listed';"
                               "  await new Promise(r => setTimeout(r, 50));"
                               "}"
                               "return 'no new-song popup';");
  EXPECT_EQ(popup, "genres listed");
  const std::string screenshot = std::string(RIFFBOX_BINARY_DIR) + "/program-window.png";
  EXPECT_GT(ColoursInSnapshot(window.WebView(), screenshot), 4u) << screenshot;

  // Closing asks; "No" keeps the program.
  gtk_window_close(GTK_WINDOW(window.Window()));
  EXPECT_EQ(MessageText(window), "프로그램을 종료하시겠습니까?");
  EXPECT_EQ(Click(window, "NO"), "clicked");
  EXPECT_EQ(MessageClosed(window), "closed");
  PumpUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_FALSE(ended);
  EXPECT_TRUE(gtk_widget_get_visible(window.Window()));

  // "Yes" ends it: the control posts 11024, the window goes. The page is not
  // asked about its dialog after that: a hidden page's timers may be held
  // back for as long as it stays hidden.
  gtk_window_close(GTK_WINDOW(window.Window()));
  EXPECT_EQ(MessageText(window), "프로그램을 종료하시겠습니까?");
  const auto answered = Click(window, "YES");
  EXPECT_TRUE(PumpUntil([&] { return ended.load(); }, std::chrono::seconds(30)))
      << "the program did not end after Yes (" << answered.value_or("?") << ")";
  PumpUntil([&] { return !gtk_widget_get_visible(window.Window()); }, std::chrono::seconds(5));
  EXPECT_FALSE(gtk_widget_get_visible(window.Window()));
  control->Join();
  EXPECT_EQ(control->ExitCode(), 0);
}

}  // namespace
}  // namespace host
