/*
 * Serves the window's shell page, each view's movie and its UI requests through a ViewServer, and
 * keeps the frame list the shell page draws. Server threads read the shell page, movies and frames
 * under mutex_, while views_ and idCounters_ are touched only on the UI thread. Invoke requests
 * reach the EventLoop through SendTask and call results through PostTask. Each frame change, and
 * each new movie of a shown view, bumps seq_ and pushes a fresh FramesJson snapshot on the "shell"
 * channel, while inFlight_ and stopping_ let Stop drain waiting requests first.
 */
#include "control/ViewShell.h"

#include <algorithm>
#include <thread>

#include "control/CWebView.h"

namespace control {
namespace {

constexpr char kShellId[] = "shell";
constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kXml[] = "application/xml; charset=utf-8";

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

ViewServer::Reply Status(int status, const char* text) { return {status, "text/plain; charset=utf-8", text}; }

}  // namespace

bool IsValidViewId(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Example: "/view/main/movie" gives viewId "main" and what "movie"; "/view/main/" (empty what),
// "/view/main/movie/x" (a second slash) and an id over 32 characters return false, though viewId
// and what may already have been written.
bool SplitViewPath(std::string_view path, std::string& viewId, std::string& what) {
  constexpr std::string_view kPrefix = "/view/";
  if (path.substr(0, kPrefix.size()) != kPrefix) return false;
  path.remove_prefix(kPrefix.size());
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  viewId = std::string(path.substr(0, slash));
  what = std::string(path.substr(slash + 1));
  return IsValidViewId(viewId) && !what.empty() && what.find('/') == std::string::npos;
}

ViewShell::ViewShell(platform::EventLoop& loop, ViewServer::Options options) : loop_(loop), server_(options) {
  AddRoutes();
}

ViewShell::~ViewShell() { Stop(); }

void ViewShell::SetShellPage(std::string html) {
  std::lock_guard lock(mutex_);
  // The page is replaced whole and shared, so a GET / thread still copying the old one keeps it
  // alive while it is swapped.
  shellPage_ = std::make_shared<const std::string>(std::move(html));
}

void ViewShell::AddRoutes() {
  server_.SetLandingPath("/");
  server_.OnGet("/", [this](const std::string&, const std::string&) {
    std::shared_ptr<const std::string> page;
    {
      std::lock_guard lock(mutex_);
      page = shellPage_;
    }
    if (!page) return Status(503, "The window is not ready yet.\n");
    return ViewServer::Reply{200, kHtml, *page};
  });
  server_.OnGet("/view/shell/state", [this](const std::string&, const std::string&) {
    return ViewServer::Reply{200, "application/json", FramesJson()};
  });
  // The pattern admits ids of any length; SplitViewPath still answers 404 for one over 32
  // characters.
  server_.OnGet(R"(/view/[A-Za-z0-9_-]+/movie)", [this](const std::string& path, const std::string&) {
    std::string id, what;
    if (!SplitViewPath(path, id, what)) return Status(404, "Not found\n");
    return ServeMovie(id);
  });
  server_.OnPost(R"(/view/[A-Za-z0-9_-]+/(invoke|callresult))", [this](const std::string& path,
                                                                       const std::string& body) {
    std::string id, what;
    // Requests naming the shell's own id are refused here, before any work is handed to the UI
    // thread.
    if (!SplitViewPath(path, id, what) || id == kShellId) return Status(404, "Not found\n");
    return what == "invoke" ? ServeInvoke(id, body) : ServeCallResult(id, body);
  });
}

bool ViewShell::Start() { return server_.Start(); }

void ViewShell::Stop() {
  // Only the first call goes on; from here on stopping_ also makes ServeInvoke and ServeCallResult
  // refuse new requests.
  if (stopping_.exchange(true)) return;
  // A request thread waiting for the UI thread would keep the server from
  // stopping; serve what is still waiting first.
  if (loop_.IsLoopThread()) {
    // inFlight_ counts the invoke and callresult requests that got past the stop check; each pass
    // runs the queued tasks and sleeps 1 ms. Off the UI thread nothing is pumped.
    while (inFlight_.load() > 0) {
      loop_.ProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  server_.Stop();
}

std::string ViewShell::NewViewId(std::string_view prefix) {
  // Counted per prefix: the first "main" gives "main", the second "main2", the third "main3"; no
  // id ever ends in 1.
  const int n = idCounters_[std::string(prefix)]++;
  return n == 0 ? std::string(prefix) : std::string(prefix) + std::to_string(n + 1);
}

void ViewShell::AttachView(CWebView& view) { views_[view.id()] = &view; }

void ViewShell::DetachView(const std::string& viewId) {
  // Server threads read movies_, so the movie goes under the lock; closing the channel ends the
  // page's open event streams.
  views_.erase(viewId);
  {
    std::lock_guard lock(mutex_);
    movies_.erase(viewId);
  }
  server_.CloseChannel(viewId);
}

CWebView* ViewShell::FindView(const std::string& viewId) const {
  const auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

void ViewShell::SetMovie(const std::string& viewId, std::string html) {
  bool shown;
  {
    std::lock_guard lock(mutex_);
    // operator[] creates the entry on the first movie; each new movie bumps version, which changes
    // the frame's src URL (&v=N).
    Movie& movie = movies_[viewId];
    movie.html = std::make_shared<const std::string>(std::move(html));
    ++movie.version;
    shown = mainFrame_ == viewId ||
            std::any_of(dialogs_.begin(), dialogs_.end(), [&](const DialogFrame& f) { return f.viewId == viewId; });
  }
  // Published after the lock is released, because PublishFrames and FramesJson take mutex_
  // themselves and a std::mutex is not recursive. A view shown in no frame gets no new snapshot.
  if (shown) PublishFrames();
}

bool ViewShell::HasMovie(const std::string& viewId) const {
  std::lock_guard lock(mutex_);
  const auto it = movies_.find(viewId);
  return it != movies_.end() && it->second.html;
}

void ViewShell::PushToView(const std::string& viewId, const std::string& invokeText) {
  server_.Push(viewId, ProtectControlCharacters(invokeText));
}

void ViewShell::ShowMainFrame(const std::string& viewId) {
  {
    std::lock_guard lock(mutex_);
    mainFrame_ = viewId;
  }
  PublishFrames();
}

void ViewShell::OpenDialogFrame(DialogFrame frame) {
  {
    std::lock_guard lock(mutex_);
    // Reopening a view's dialog drops its old entry and appends the new one, so it moves to the
    // top of the stacking order.
    std::erase_if(dialogs_, [&](const DialogFrame& f) { return f.viewId == frame.viewId; });
    dialogs_.push_back(std::move(frame));
  }
  PublishFrames();
}

void ViewShell::CloseFrame(const std::string& viewId) {
  {
    std::lock_guard lock(mutex_);
    // Clears the main frame and any dialog with this id; the snapshot is published even when
    // nothing matched.
    if (mainFrame_ == viewId) mainFrame_.clear();
    std::erase_if(dialogs_, [&](const DialogFrame& f) { return f.viewId == viewId; });
  }
  PublishFrames();
}

bool ViewShell::MainViewShown() const {
  std::lock_guard lock(mutex_);
  if (mainFrame_.empty()) return false;
  const auto it = movies_.find(mainFrame_);
  return it != movies_.end() && it->second.html;
}

DialogPlacement ViewShell::PlacementFor(bool desktopFlag) const {
  // Desktop placement is used when asked for, when the main view has no movie, or when the parent
  // query reports the window hidden; an unset query counts as visible.
  const bool parentShown = MainViewShown() && (!parentVisible_ || parentVisible_());
  return desktopFlag || !parentShown ? DialogPlacement::kDesktop : DialogPlacement::kOverParent;
}

std::string ViewShell::FramesJson() const {
  std::lock_guard lock(mutex_);
  // Example: view "main" at movie version 3 gives "/view/main/movie?view=main&v=3"; a view with no
  // movie gets v=0.
  const auto source = [&](const std::string& id) {
    const auto it = movies_.find(id);
    const int version = it == movies_.end() ? 0 : it->second.version;
    return "/view/" + id + "/movie?view=" + id + "&v=" + std::to_string(version);
  };
  std::string out = "{\"seq\":" + std::to_string(seq_) + ",\"frames\":[";
  bool first = true;
  if (!mainFrame_.empty()) {
    out += "{\"id\":";
    AppendJsonString(out, mainFrame_);
    out += ",\"kind\":\"main\",\"src\":";
    AppendJsonString(out, source(mainFrame_));
    out += ",\"label\":\"RiffBox\"}";
    first = false;
  }
  for (const DialogFrame& f : dialogs_) {
    if (!first) out += ',';
    first = false;
    const ShapeRecord& s = f.shape;
    out += "{\"id\":";
    AppendJsonString(out, f.viewId);
    out += ",\"kind\":\"dialog\",\"src\":";
    AppendJsonString(out, source(f.viewId));
    out += ",\"label\":";
    AppendJsonString(out, f.label);
    out += ",\"width\":" + std::to_string(s.width) + ",\"height\":" + std::to_string(s.height);
    out += ",\"region\":[" + std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) +
           "," + std::to_string(s.bottom) + "]";
    out += ",\"corner\":[" + std::to_string(s.cornerWidth) + "," + std::to_string(s.cornerHeight) + "]";
    out += std::string(",\"dims\":") + (f.dimsMainView ? "true" : "false");
    out += std::string(",\"placement\":\"") +
           (f.placement == DialogPlacement::kDesktop ? "desktop" : "parent") + "\"}";
  }
  out += "]}";
  return out;
}

void ViewShell::PublishFrames() {
  {
    std::lock_guard lock(mutex_);
    ++seq_;
  }
  server_.Push(kShellId, FramesJson());
}

ViewServer::Reply ViewShell::ServeMovie(const std::string& viewId) const {
  std::shared_ptr<const std::string> html;
  {
    std::lock_guard lock(mutex_);
    const auto it = movies_.find(viewId);
    if (it != movies_.end()) html = it->second.html;
  }
  if (!html) return Status(404, "This view shows no movie.\n");
  return {200, kHtml, *html};
}

ViewServer::Reply ViewShell::ServeInvoke(const std::string& viewId, const std::string& body) {
  // Counted before the stop check, so Stop sees every request that got past it.
  ++inFlight_;
  if (stopping_) {
    --inFlight_;
    return Status(503, "The program is closing.\n");
  }
  bool found = false;
  std::string reply;
  // found and reply are captured by reference and set on the UI thread through FindView and
  // CWebView::ServeRequest; when SendTask reports the task did not run, the reply is 503.
  const bool ran = loop_.SendTask([&] {
    if (CWebView* view = FindView(viewId)) {
      found = true;
      reply = view->ServeRequest(body);
    }
  });
  --inFlight_;
  if (!ran) return Status(503, "The program is closing.\n");
  if (!found) return Status(404, "No such view.\n");
  return {200, kXml, ProtectControlCharacters(reply)};
}

ViewServer::Reply ViewShell::ServeCallResult(const std::string& viewId, const std::string& body) {
  ++inFlight_;
  if (stopping_) {
    --inFlight_;
    return Status(503, "The program is closing.\n");
  }
  // Only logged: the page need not wait for the UI thread.
  loop_.PostTask([this, alive = std::weak_ptr<bool>(alive_), viewId, body] {
    if (alive.expired()) return;
    if (CWebView* view = FindView(viewId)) view->ReportFailedCall(body);
  });
  --inFlight_;
  return Status(204, "");
}

}  // namespace control
