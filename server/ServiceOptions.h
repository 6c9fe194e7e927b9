// Command line of riffbox-service:
//   riffbox-service --content PACK_DIR --data DATA_DIR [--bind 127.0.0.1]
//                   [--port N] [--log-level error|warn|info|debug]
//                   [--access-log FILE|-] [--max-body BYTES] [--threads N]
//                   [--memory-cache MB] [--render-jobs N] [--current-build B]
//                   [--version-status S] [--version-forced 0|1]
//                   [--version-notice TEXT] [--db URL] [--presence-port N]
//                   [--session-idle SECONDS] [--record-word WORD]
//                   [--slot-max-bytes BYTES] [--take-quota-mb MB]
//                   [--password-hash interactive|minimum] [--presence-notice TEXT]
//                   [--new-account-grade 1|2]
//   riffbox-service --data DATA_DIR [--db URL] --grant-local-files USER
//   riffbox-service --data DATA_DIR [--db URL] --revoke-local-files USER
//     (change one account's grade and end, without serving)
// Port 0 picks a free port; the chosen port is printed on start.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/AccountPolicy.h"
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
  // Largest request body accepted (a published song's MP3 must fit);
  // bigger ones get 413. Slots and takes have tighter limits of their own.
  size_t maxBodyBytes = 40u << 20;
  int threads = 32;
  size_t memoryCacheBytes = 256u << 20;
  // Packages rendered at the same time (0: one per core).
  int renderJobs = 0;
  VersionPolicy version;
  AccountPolicy accounts;
  // Empty: SQLite in <data>/service.db; "postgresql://..." a PostgreSQL server.
  std::string databaseUrl;
  // The presence server's TCP port (0: any free one; -1: none). Off for a
  // service embedded in another program; the command line's default is 24220.
  int presencePort = -1;
  // Sent to every program whose presence login is accepted.
  std::string presenceNotice;
  // Unix seconds; tests move it.
  ServiceClock clock = SystemSeconds;
};

// An operator's change of one account: grade "2" lets the user save and
// load songs as local files, "1" does not.
struct GradeChange {
  std::string userId;
  std::string grade;
};

struct ParsedOptions {
  bool ok = false;
  bool helpRequested = false;
  std::string error;
  ServiceOptions options;
  // Set: change this account and end instead of serving.
  std::optional<GradeChange> gradeChange;
};

ParsedOptions ParseServiceOptions(const std::vector<std::string>& arguments);
std::string ServiceUsage();

}  // namespace server
