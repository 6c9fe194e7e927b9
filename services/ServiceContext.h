// What the service clients need from the rest of the program: where the
// message server is, which site area is active, how long to wait, and where
// failures are reported (the message facility and the request log).
#pragma once

#include <atomic>
#include <string>

namespace services {

struct ServiceEndpoint {
  std::string host;
  int port = 80;
};

// Receives the failures of service requests. The control implements it with
// the message catalogs and the request log "404.log".
class ServiceErrorReporter {
 public:
  virtual ~ServiceErrorReporter() = default;
  // Shows the catalog text of `code` (section ERRORMSG) with the extra text and
  // the state line (left out when state is 5000).
  virtual void ShowServiceError(const std::string& extra, int code, int state) = 0;
  // Appends one line to the request log.
  virtual void AppendRequestLog(const std::string& line) = 0;
};

struct ServiceContext {
  ServiceEndpoint messageServer;
  // GENERAL/sitearea: "0" Korean service, "1" English, else Japanese.
  std::string siteArea = "0";
  // Bounded waits: a dead or silent server ends every request in bounded time.
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 60000;
  ServiceErrorReporter* reporter = nullptr;  // not owned; may be null
};

// Set to 1 when a request starts and back to 0 when its send fails; the login
// reads it to tell an empty answer from a request that never left.
extern std::atomic<int> g_serviceRequestInFlight;

}  // namespace services
