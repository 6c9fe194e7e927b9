// The browser side of the control's window: the view server, the shell page
// that is the window's content, and the frames it shows.
//
// The shell page (GET /) shows the main view filling the window and every
// dialog view as an overlay frame sized and rounded from its shape record.
// A frame that dims the main view (modal dialogs, song popups) also makes it
// deaf to the mouse and the keyboard until it closes.
//
// Routes, all behind the view server's guard:
//   GET  /                     the shell page
//   GET  /view/shell/state     the frames now shown (JSON, see below)
//   GET  /view/shell/events    a new frames snapshot after every change
//   GET  /view/<id>/movie      the view's movie, from memory
//   GET  /view/<id>/events     the view's pushes (<invoke> texts)
//   POST /view/<id>/invoke     one UI request; the reply XML is the body
//   POST /view/<id>/callresult a push the movie could not run (logged)
//
// Frames snapshot: {"seq":N,"frames":[{"id","kind":"main"|"dialog","src",
// "label","width","height","region":[left,top,right,bottom],
// "corner":[w,h],"dims":bool,"placement":"parent"|"desktop"}...]}, in
// stacking order (the main frame first).
//
// Threads: views, frames and requests are served on the UI thread (the
// EventLoop's); the server's threads only hand work over. Construct, Start,
// Stop and destroy on the UI thread.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "control/ShapeRecord.h"
#include "control/ViewServer.h"
#include "platform/EventLoop.h"

class CWebView;

namespace control {

// Where a dialog frame sits: centred over the main view, or (the main view
// not shown yet, or asked for) centred in the window and 20 px above centre.
enum class DialogPlacement { kOverParent, kDesktop };

struct DialogFrame {
  std::string viewId;
  std::string label;  // the frame's accessible name
  ShapeRecord shape;
  bool dimsMainView = true;
  DialogPlacement placement = DialogPlacement::kOverParent;
};

class ViewShell {
 public:
  explicit ViewShell(platform::EventLoop& loop, ViewServer::Options options = {});
  ~ViewShell();
  ViewShell(const ViewShell&) = delete;
  ViewShell& operator=(const ViewShell&) = delete;

  // The shell page's HTML; set before the page is opened.
  void SetShellPage(std::string html);

  [[nodiscard]] bool Start();
  // Answers the requests still waiting for the UI thread, then stops the
  // server. UI thread.
  void Stop();
  std::string OneTimeUrl() const { return server_.OneTimeUrl(); }
  int Port() const { return server_.Port(); }

  // A fresh view id ("main" for the first view asked for with that prefix).
  std::string NewViewId(std::string_view prefix);

  // Views register themselves (CWebView); UI thread.
  void AttachView(CWebView& view);
  void DetachView(const std::string& viewId);

  // The movie a view shows from now on; its frame reloads. Any thread.
  void SetMovie(const std::string& viewId, std::string html);
  bool HasMovie(const std::string& viewId) const;
  // Queues a push for the view's page. Any thread.
  void PushToView(const std::string& viewId, const std::string& invokeText);

  // Frames; UI thread.
  void ShowMainFrame(const std::string& viewId);
  void OpenDialogFrame(DialogFrame frame);
  void CloseFrame(const std::string& viewId);
  // True when the main frame is shown with a movie (the dialogs' parent is visible).
  bool MainViewShown() const;
  // How a dialog is placed now, from the desktop flag, the main view and
  // whether the host's window is shown.
  DialogPlacement PlacementFor(bool desktopFlag) const;
  // Asked by PlacementFor: is the window the dialogs belong to shown? Not
  // set: it is. UI thread.
  void SetParentVisibleQuery(std::function<bool()> query) { parentVisible_ = std::move(query); }

  // The snapshot text (see above).
  std::string FramesJson() const;

 private:
  struct Movie {
    std::shared_ptr<const std::string> html;
    int version = 0;
  };

  void AddRoutes();
  void PublishFrames();
  ViewServer::Reply ServeInvoke(const std::string& viewId, const std::string& body);
  ViewServer::Reply ServeCallResult(const std::string& viewId, const std::string& body);
  ViewServer::Reply ServeMovie(const std::string& viewId) const;
  CWebView* FindView(const std::string& viewId) const;  // UI thread

  platform::EventLoop& loop_;
  ViewServer server_;
  std::map<std::string, CWebView*> views_;  // UI thread only
  std::map<std::string, int> idCounters_;   // UI thread only

  mutable std::mutex mutex_;  // guards what the server threads read
  std::shared_ptr<const std::string> shellPage_;
  std::function<bool()> parentVisible_;
  std::map<std::string, Movie> movies_;
  std::string mainFrame_;
  std::vector<DialogFrame> dialogs_;
  int seq_ = 0;

  // Tasks posted to the UI thread check it: the shell may be gone by then.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<int> inFlight_{0};
  std::atomic<bool> stopping_{false};
};

// A view id is 1 to 32 of [A-Za-z0-9_-]; "shell" is the shell's own.
bool IsValidViewId(std::string_view id);
// Splits "/view/<id>/<what>"; false when the path has another form.
bool SplitViewPath(std::string_view path, std::string& viewId, std::string& what);

}  // namespace control
