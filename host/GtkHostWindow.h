// The desktop window: a GTK window holding a WebKitGTK view of the control's
// shell page.
//
// Thread arrangement. GTK wants one thread of its own for all its calls; the
// control wants its EventLoop's thread for all of its. The program's main
// thread runs the GTK main loop (Run) and owns this object; the control's
// loop runs on a second thread. The two only meet through hand-overs:
// - control thread -> GTK: every HostWindowView member queues a closure that
//   the GTK main loop runs from an idle callback (PostToGtk);
// - GTK -> control thread: the window's events (close button, a dropped song
//   file) call the handlers set below, which post a task to the control's
//   EventLoop.
// Neither side ever blocks on the other, except ShowMessage, which waits on
// the control thread until the user has read the message (as a modal message
// box would).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/HostWindowView.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace host {

class GtkHostWindow final : public HostWindowView {
 public:
  struct Handlers {
    std::function<void()> closeRequested;                 // the window's close button
    std::function<void(const std::string&)> fileDropped;  // a local file dropped on the view
    std::function<void(const std::string&)> pageLoaded;   // the address that finished loading
  };

  // gtk_init must have succeeded. GTK thread.
  GtkHostWindow(Handlers handlers, int width, int height);
  ~GtkHostWindow() override;
  GtkHostWindow(const GtkHostWindow&) = delete;
  GtkHostWindow& operator=(const GtkHostWindow&) = delete;

  // Runs the GTK main loop until Quit. GTK thread.
  void Run();
  // Ends Run; any thread.
  void Quit();

  // Queues `task` for the GTK thread; any thread.
  void PostToGtk(std::function<void()> task);

  GtkWidget* Window() const { return window_; }
  WebKitWebView* WebView() const { return webView_; }
  // The closing path the window manager's close button takes; GTK thread.
  void RequestClose();

  // HostWindowView (any thread)
  void SetTitle(const std::string& title) override;
  void Resize(int width, int height) override;
  void ShowPage(const std::string& url) override;
  void BringToFront() override;
  bool Visible() const override { return visible_.load(); }
  void ShowMessage(const std::string& text) override;
  void Close() override;

  // GTK callbacks; GTK thread.
  void OnLoadFinished();
  bool OnNavigation(const std::string& uri);

 private:
  void DrainTasks();

  Handlers handlers_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* webView_ = nullptr;
  std::string pageOrigin_;  // scheme://host:port of the shell page; GTK thread
  std::atomic<bool> visible_{false};

  std::mutex tasksMutex_;
  std::deque<std::function<void()>> tasks_;
  bool drainScheduled_ = false;
  bool quitting_ = false;
};

}  // namespace host
