// riffbox-service: one HTTP port that answers every path the program asks of
// the message server and the stream server, backed by the content pack
// (read-only) and the data folder (service.db, rendered packages, recordings,
// access log), plus the accounts storage (SQLite in service.db or PostgreSQL).
//
// Lifecycle: construct (opens storage; throws DatabaseError), Bind, Run on
// one thread (blocks), Stop from any thread (Run then returns once the
// requests in progress are answered).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "server/AccountRoutes.h"
#include "server/AccountStore.h"
#include "server/MessageRoutes.h"
#include "server/PackageStore.h"
#include "server/PresenceServer.h"
#include "server/PublishRoutes.h"
#include "server/RecordRoutes.h"
#include "server/ServiceLog.h"
#include "server/ServiceOptions.h"
#include "server/ServiceStore.h"
#include "server/SessionGate.h"
#include "server/SlotRoutes.h"
#include "server/SongFiles.h"
#include "server/StreamRoutes.h"
#include "server/WebAccountPages.h"

namespace httplib {
class Server;
}

namespace server {

class RiffBoxService {
 public:
  // renderer: optional, not owned, must outlive the service.
  RiffBoxService(const ServiceOptions& options, PackageRenderer* renderer, ServiceLog& log);
  ~RiffBoxService();
  RiffBoxService(const RiffBoxService&) = delete;
  RiffBoxService& operator=(const RiffBoxService&) = delete;

  // Binds the address and port (port 0: any free one) and starts the
  // presence server (a presence port in use only logs a warning). False
  // with `error`.
  bool Bind(std::string& error);
  int port() const { return port_; }
  // -1 when the presence server is off.
  int presencePort() const { return presence_.port(); }
  PresenceServer& presence() { return presence_; }

  void Run();
  void Stop();

  ServiceStore& store() { return store_; }
  AccountStore& accounts() { return accounts_; }
  PackageStore& packages() { return packages_; }

 private:
  ServiceOptions options_;
  ServiceLog& log_;
  ServiceStore store_;
  PackageStore packages_;
  SongFiles songs_;
  StreamRoutes streamRoutes_;
  MessageRoutes messageRoutes_;
  AccountStore accounts_;
  SessionGate gate_;
  GatewayModes gatewayModes_;
  AccountRoutes accountRoutes_;
  SlotRoutes slotRoutes_;
  RecordRoutes recordRoutes_;
  PublishRoutes publishRoutes_;
  WebAccountPages webAccountPages_;
  PresenceServer presence_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
  // The HTTP library ignores a stop that comes before it listens; these two
  // let Stop end a Run that has not started listening yet.
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
  int listenSocket_ = -1;
};

}  // namespace server
