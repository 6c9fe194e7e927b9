// The loopback HTTP server that carries the views: pages, UI requests and the
// server-sent event streams that carry pushes to the pages.
//
// Only this user's own browser window may talk to it:
// - it listens on 127.0.0.1 only, on a random free port;
// - a per-run one-time URL (/open?key=<secret>) is spent on first use and
//   hands the page a session secret in the address fragment of its redirect;
// - every other request carries that secret in the X-RiffBox-Session header
//   or the "session" query parameter (compared in constant time), except the
//   landing page itself. A cookie would not do: browsers send a 127.0.0.1
//   cookie to every port of the machine, so another local program could
//   read it from a page it gets the user's browser to open;
// - a request whose Sec-Fetch-Site is neither same-origin nor none is
//   refused (another port's page is same-site but never same-origin);
// - the Host header must be exactly 127.0.0.1:<port> or localhost:<port>, so a
//   rebound DNS name cannot reach it; a present Origin must be the same origin;
// - no CORS headers are ever sent; request bodies are size-limited.
//
// Handlers run on the server's worker threads; they hand work to the UI
// thread themselves (see CWebView).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace control {

class EventChannel;

class ViewServer {
 public:
  struct Options {
    size_t maxBodyBytes = 1 << 20;
    // Each open event stream holds one worker for as long as it is open.
    int workerThreads = 16;
  };

  struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
  };

  // path (after the guard), request body -> reply. Runs on a server thread.
  using Handler = std::function<Reply(const std::string& path, const std::string& body)>;

  static constexpr const char* kSessionHeader = "X-RiffBox-Session";
  static constexpr const char* kSessionParameter = "session";
  // Never inside a push: the control sends C0 controls escaped.
  static constexpr char kBatchSeparator = '\x1e';
  static constexpr size_t kMaxBatchBytes = size_t{256} << 10;

  ViewServer();
  explicit ViewServer(Options options);
  ~ViewServer();
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  // Routes must be added before Start. `pattern` is an ECMAScript regex over
  // the path. The one-time URL redirects to `landingPath`.
  void OnGet(const std::string& pattern, Handler handler);
  void OnPost(const std::string& pattern, Handler handler);
  void SetLandingPath(std::string path) { landingPath_ = std::move(path); }

  // Binds 127.0.0.1 on a free port and serves on a thread of its own.
  [[nodiscard]] bool Start();
  void Stop();
  int Port() const { return port_; }
  // The one URL that opens a session; valid once.
  std::string OneTimeUrl() const;
  // The secret every request must carry (for programs of our own, such as
  // tests, that talk to the server without the browser).
  std::string SessionToken() const;

  // Event streams: GET /view/<channel>/events streams what is pushed to the
  // channel as server-sent events (a channel is named after its view). Pushes made while no page listens are kept
  // until one does, so a page that is still loading misses nothing.
  void Push(const std::string& channel, const std::string& data);
  // Ends the channel's open streams (a view that closes).
  void CloseChannel(const std::string& channel);

 private:
  bool Admit(const httplib::Request& request, httplib::Response& response);
  void ServeOpen(const httplib::Request& request, httplib::Response& response);
  // A stream opened with batch=1 takes the pushes waiting at the moment in
  // one event, separated by kBatchSeparator: a page pays a fixed cost per
  // event, and a song load sends more than a thousand pushes.
  void ServeEvents(const std::string& channel, bool batch, httplib::Response& response);
  std::shared_ptr<EventChannel> Channel(const std::string& name);

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string openKey_;
  std::string sessionToken_;
  std::atomic<bool> openKeySpent_{false};
  std::atomic<bool> stopping_{false};
  std::string landingPath_ = "/";
  std::mutex channelsMutex_;
  std::map<std::string, std::shared_ptr<EventChannel>> channels_;
};

// 32 bytes from the kernel's random source, as 64 hex digits.
std::string RandomSecretHex();
// Compares without an early exit, so timing does not reveal a prefix.
bool ConstantTimeEquals(const std::string& a, const std::string& b);
// XML 1.0 cannot carry C0 control characters (the list separators 0x07 and
// 0x0E among them), and a bare CR would end a server-sent event line: every
// C0 control but tab and line feed becomes U+E000 + its code, and a literal
// U+E000..U+E020 is preceded by the escape U+E020. The pages undo it.
std::string ProtectControlCharacters(const std::string& text);
// Formats one server-sent event: every line of `data` on its own "data:" line.
std::string FormatServerSentEvent(const std::string& data);

}  // namespace control
