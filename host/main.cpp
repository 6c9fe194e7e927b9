// RiffBoxUI: the program the user starts. It keeps one running instance,
// installs pending updates, checks that the control, the skin package and
// the content database are there, and shows the control's shell page in a
// desktop window (WebKitGTK), in the default browser when there is no
// display, or only prints its address with --no-window.
//
// Threads: the main thread runs GTK (see GtkHostWindow for the hand-overs);
// the "UI thread" of the control is a second thread that owns the control's
// EventLoop, the dialog and the control, and destroys the control before
// the library goes. Without a window the main thread only waits for it.
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/BrowserHostView.h"
#include "host/CRiffBoxUIApp.h"
#include "host/CRiffBoxUIDlg.h"
#include "host/ControlThread.h"
#include "host/GtkHostWindow.h"
#include "platform/Folders.h"

namespace {

constexpr char kUsage[] =
    "usage: RiffBoxUI [SONG.rbw] [KEY:value ...] [--no-window]\n"
    "  SONG.rbw      a song file to open\n"
    "  --no-window   print the address of the program's page instead of opening a window\n"
    "  keys          LOADSLOT:n EXPORTSLOT:n SVC:site L:n A:n UL:options USERID: USERSEQ: USERNAME:\n"
    "                CK: WEBSESSION: EV: TRLOAD: SESSION: CODE: (as the service's pages pass them)\n"
    "Without a display the page opens in the default browser.\n";

// One "RiffBox: " line per sentence.
void PrintLines(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::fprintf(stderr, "RiffBox: %s\n", text.substr(at, end - at).c_str());
    at = end + 1;
  }
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && ::access(platform::JoinPath(folder, program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Quit requests that reached a thread with the signals unblocked (a library
// may unblock them in threads of its own): counted here, so that such a
// thread never ends the program without its close.
std::atomic<int> g_quitSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void CountQuitSignal(int) { g_quitSignals.fetch_add(1, std::memory_order_relaxed); }

// Ctrl-C or a terminate request closes the program the way 11024 does.
class SignalWatcher {
 public:
  explicit SignalWatcher(host::ControlThread& control) : control_(control) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~SignalWatcher() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Watch() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    const timespec tick{0, 100 * 1000 * 1000};
    int handled = 0;
    while (!stop_) {
      if (sigtimedwait(&set, nullptr, &tick) >= 0) g_quitSignals.fetch_add(1, std::memory_order_relaxed);
      const int received = g_quitSignals.load(std::memory_order_relaxed);
      if (received == handled) continue;
      if (received > 1) std::_Exit(130);  // asked twice: the user wants out now
      handled = received;
      control_.PostMessage(control::kHostCloseMessage);
    }
  }

  host::ControlThread& control_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }

  // Every thread made from here on (GTK's and WebKit's too) leaves these
  // signals to the watcher.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction counting {};
  counting.sa_handler = CountQuitSignal;
  sigemptyset(&counting.sa_mask);
  counting.sa_flags = SA_RESTART;
  sigaction(SIGINT, &counting, nullptr);
  sigaction(SIGTERM, &counting, nullptr);

  host::HostFolders folders{platform::ProgramFolder(), platform::TempFolder()};
  host::CRiffBoxUIApp app(folders, host::SingleInstance::RuntimeFolder());
  const host::AppStart start = app.InitInstance(arguments);
  PrintLines(start.message);
  if (start.next == host::AppStart::Next::kEnd) return start.exitCode;

  const bool noWindow = app.CommandLine().NoWindow();
  bool windowed = false;
  if (!noWindow) {
    if (HasDisplay() && gtk_init_check(&argc, &argv)) {
      windowed = true;
    } else if (OnPath("xdg-open")) {
      std::fprintf(stderr, "RiffBox: no display was found; the program opens in your default browser instead.\n");
    } else {
      std::fprintf(stderr, "RiffBox: no display and no browser opener (xdg-open) were found; open the address "
                           "below in a browser.\n");
    }
  }

  std::unique_ptr<host::HostWindowView> view;
  host::GtkHostWindow* window = nullptr;
  std::unique_ptr<host::ControlThread> control;
  if (windowed) {
    host::GtkHostWindow::Handlers handlers;
    handlers.closeRequested = [&control] { control->Post([](host::CRiffBoxUIDlg& d) { d.OnCloseRequested(); }); };
    handlers.fileDropped = [&control](const std::string& path) {
      control->Post([path](host::CRiffBoxUIDlg& d) { d.OnDropFiles({path}); });
    };
    handlers.pageLoaded = [](const std::string&) {
      std::fputs("RiffBox: window ready\n", stdout);
      std::fflush(stdout);
    };
    auto gtkWindow = std::make_unique<host::GtkHostWindow>(std::move(handlers), 1024, 700);
    window = gtkWindow.get();
    view = std::move(gtkWindow);
  } else {
    const bool openBrowser = !noWindow && OnPath("xdg-open");
    view = std::make_unique<host::BrowserHostView>(openBrowser ? host::BrowserHostView::Mode::kOpenBrowser
                                                               : host::BrowserHostView::Mode::kPrintOnly);
  }

  control = std::make_unique<host::ControlThread>(app, *view, [window] {
    if (window) window->Quit();
  });
  int exitCode = 0;
  {
    SignalWatcher watcher(*control);
    control->Start();
    if (window) window->Run();
    control->Join();
    exitCode = control->ExitCode();
  }
  control.reset();
  view.reset();
  return exitCode;
}
