/*
 * Builds the whole service and drives its HTTP server. The constructor opens the stores, creates
 * every route family, and configures the server: a worker pool, a body limit, timeouts, a
 * pre-routing hook, an access logger and an exception handler. It then imports the content pack
 * and registers the routes. Bind claims the port and starts the presence server, and Run blocks
 * while serving. Stop works with Run through two atomics so that a stop is not lost before
 * listening begins. Route families that take gatewayModes_ all fill one shared table of
 * Gateway.php modes.
 */
#include "server/RiffBoxService.h"

#include <chrono>
#include <thread>

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <filesystem>

#include "server/AccountAdmin.h"
#include "server/PackImport.h"

namespace server {

namespace {

// The folder has to exist before store_ opens service.db in it, which is why this runs inside the
// member initializer.
std::string PrepareDataFolder(const std::string& folder) {
  std::filesystem::create_directories(folder);
  return (std::filesystem::path(folder) / "service.db").string();
}

// When the request in progress on this worker thread started (for the access log).
thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

// Members are built in their declaration order in the class, not in the order of this list. For
// example, options_ comes first, so accounts_ and gate_ can use options_. gate_ is declared after
// accounts_, so it receives an already-open account store.
RiffBoxService::RiffBoxService(const ServiceOptions& options, PackageRenderer* renderer, ServiceLog& log)
    : options_(options),
      log_(log),
      store_(PrepareDataFolder(options.dataFolder)),
      packages_({options.contentFolder, std::filesystem::path(options.dataFolder) / "packages",
                 options.memoryCacheBytes},
                renderer),
      songs_(options.contentFolder, options.dataFolder),
      streamRoutes_(packages_, songs_, options.dataFolder, log),
      messageRoutes_(store_, songs_, options.version, log),
      accounts_(OpenAccountDatabase(options_)),
      gate_(accounts_, options_.accounts, options_.clock),
      accountRoutes_(accounts_, options_.accounts, options_.clock, log),
      slotRoutes_(accounts_, gate_, options_.accounts, std::filesystem::path(options.dataFolder) / "recfiles", log),
      recordRoutes_(accounts_, gate_, options_.accounts, std::filesystem::path(options.dataFolder) / "recfiles", log),
      publishRoutes_(accounts_, store_, gate_, options_.accounts, std::filesystem::path(options.dataFolder) / "songs",
                     log),
      webAccountPages_(accounts_, accountRoutes_, options_.accounts, options_.clock,
                       std::filesystem::path(options.dataFolder) / "mail", log),
      presence_(accounts_, options_.accounts, options_.clock, log),
      http_(std::make_unique<httplib::Server>()) {
  const int threads = options.threads;
  // The library calls this factory when it starts listening; requests are then served by `threads`
  // worker threads.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // Bodies larger than maxBodyBytes are refused by the library before any handler runs.
  http_->set_payload_max_length(options.maxBodyBytes);
  // This runs on the listening socket. Its descriptor is kept so that Bind can call listen() again
  // with a larger backlog.
  http_->set_socket_options([this](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = socket;
  });
  // Reads and writes that stall for 10 seconds end the connection.
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);
  // The start time is stored in a thread_local. The logger, which runs later on the same worker
  // thread, reads it back. Returning Unhandled lets normal routing continue.
  http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    // The request object is the library's own mutable one; only its form
    // type changes, so that form bodies reach the handlers unparsed.
    KeepRawBody(const_cast<httplib::Request&>(req));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - requestStart);
    // Streamed replies report content_length_; other replies report the size of their body.
    const size_t bytes = res.content_length_ ? res.content_length_ : res.body.size();
    log_.Access(req.remote_addr, req.method, req.path, res.status, bytes, elapsed);
  });
  http_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(ep);
    } catch (const DatabaseError& e) {
      // An unavailable database gets 503 with Retry-After: 5, and the handler returns early so the
      // 500 path below is skipped.
      if (IsUnavailable(e)) {
        log_.Write(LogLevel::Error, req.method + " " + req.path + ": database unavailable: " + e.what());
        res.status = 503;
        res.set_header("Retry-After", "5");
        res.set_content("service temporarily unavailable\n", "text/plain; charset=utf-8");
        return;
      }
      what = e.what();
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log_.Write(LogLevel::Error, req.method + " " + req.path + ": " + what);
    res.status = 500;
    res.set_content("internal error\n", "text/plain; charset=utf-8");
  });
  // Problems in the content pack are only logged as warnings; the service still starts.
  const auto imported = ImportFromPack(options.contentFolder, store_);
  for (const auto& problem : imported.problems) log_.Write(LogLevel::Warn, "content pack: " + problem);
  log_.Write(LogLevel::Info, "content pack: imported " + std::to_string(imported.eventSongs) + " event songs, " +
                                 std::to_string(imported.contests) + " contests, " +
                                 std::to_string(imported.lyricCategories) + " lyric categories, " +
                                 std::to_string(imported.lyrics) + " lyrics");
  streamRoutes_.Register(*http_);
  // accountRoutes_ registers only gateway modes, so it is given the mode table and not the server.
  accountRoutes_.Register(gatewayModes_);
  slotRoutes_.Register(*http_, gatewayModes_);
  recordRoutes_.Register(*http_);
  publishRoutes_.Register(*http_, gatewayModes_);
  webAccountPages_.Register(*http_);
  messageRoutes_.Register(*http_, gatewayModes_);
}

RiffBoxService::~RiffBoxService() {
  // Stop runs first, so Run has returned before the presence server is stopped.
  Stop();
  presence_.Stop();
}

bool RiffBoxService::Bind(std::string& error) {
  if (options_.port == 0) {
    // With port 0 the library picks a free port and port_ records it. Otherwise port_ becomes the
    // requested port, or -1 on failure.
    port_ = http_->bind_to_any_port(options_.bindAddress);
  } else {
    port_ = http_->bind_to_port(options_.bindAddress, options_.port) ? options_.port : -1;
  }
  if (port_ < 0) {
    error = "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port);
    return false;
  }
  // The HTTP library listens with a backlog of 5, which drops connections
  // when many clients arrive at once; Linux lets a second listen() raise it.
  if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
  // Without its presence port the service still serves everything else
  // (a second service on one machine, say); the log says so.
  std::string presenceError;
  presence_.SetLoginNotice(options_.presenceNotice);
  // A negative presencePort turns the presence server off. A failed Start only logs a warning, and
  // Bind still returns true.
  if (options_.presencePort >= 0 && !presence_.Start(options_.bindAddress, options_.presencePort, presenceError)) {
    log_.Write(LogLevel::Warn, presenceError + "; running without the presence server");
  }
  return true;
}

void RiffBoxService::Run() {
  // running_ is set before stopRequested_ is checked. A Stop arriving in between therefore sees
  // running_ and keeps calling stop until listening ends.
  running_ = true;
  if (!stopRequested_) {
    log_.Write(LogLevel::Info, "serving " + options_.contentFolder + " on " + options_.bindAddress + ":" +
                                   std::to_string(port_));
    http_->listen_after_bind();
    log_.Write(LogLevel::Info, "stopped");
  }
  running_ = false;
}

void RiffBoxService::Stop() {
  stopRequested_ = true;
  // Either Run sees the request before it listens, or it is running and the
  // library's stop takes once it listens.
  while (running_) {
    // The stop is repeated every millisecond because a stop issued before listening begins has no
    // effect.
    http_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace server
