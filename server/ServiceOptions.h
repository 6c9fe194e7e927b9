// Command line of riffbox-service:
//   riffbox-service --content PACK_DIR --data DATA_DIR [--bind 127.0.0.1]
//                   [--port N] [--log-level error|warn|info|debug]
//                   [--access-log FILE|-] [--max-body BYTES] [--threads N]
//                   [--memory-cache MB] [--render-jobs N] [--current-build B]
//                   [--version-status S] [--version-forced 0|1]
//                   [--version-notice TEXT]
// Port 0 picks a free port; the chosen port is printed on start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/ServiceLog.h"
#include "server/VersionPolicy.h"

namespace server {

struct ServiceOptions {
  std::string contentFolder;
  std::string dataFolder;
  std::string bindAddress = "127.0.0.1";
  int port = 8080;
  LogLevel logLevel = LogLevel::Info;
  // Empty: <data>/access.log; "-": standard error.
  std::string accessLog;
  // Largest request body accepted; bigger ones get 413.
  size_t maxBodyBytes = 1u << 20;
  int threads = 32;
  size_t memoryCacheBytes = 256u << 20;
  // Packages rendered at the same time (0: one per core).
  int renderJobs = 0;
  VersionPolicy version;
};

struct ParsedOptions {
  bool ok = false;
  bool helpRequested = false;
  std::string error;
  ServiceOptions options;
};

ParsedOptions ParseServiceOptions(const std::vector<std::string>& arguments);
std::string ServiceUsage();

}  // namespace server
