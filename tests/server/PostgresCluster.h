// A throw-away PostgreSQL server for tests: initdb and pg_ctl from Debian's
// packages, a cluster in a temporary folder, listening only on a Unix socket
// in that folder. PostgreSQL refuses to run as root, so under root the
// cluster belongs to the "postgres" system user and its programs run as it.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/Process.h"

namespace server_testing {

// Builds the cluster in the constructor one step at a time; the first failed step records its
// reason in problem_ and stops there, so callers check problem() before using Url(). Every program
// goes through Run, which puts asUser_ in front, so under root initdb and pg_ctl run as the
// postgres user. started_ turns true only after a successful start, which lets the destructor and
// an explicit Stop both be called. Start and Stop can be called again later to take the server
// down and bring it back on the same data folder.
class PostgresCluster {
 public:
  PostgresCluster() {
    const auto bin = FindBin();
    if (bin.empty()) {
      problem_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
      return;
    }
    bin_ = bin;
    folder_ = std::filesystem::path(root_.path()) / "pg";
    std::filesystem::create_directories(folder_);
    // PostgreSQL will not start as root, so the cluster is handed to the postgres user instead.
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (!user) {
        problem_ = "running as root and there is no postgres user to own the cluster";
        return;
      }
      asUser_ = {"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                 "--clear-groups", "--"};
      // The postgres user must be able to pass through the temporary root to reach folder_, hence
      // execute rights for group and others.
      std::filesystem::permissions(root_.path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
      // initdb runs as postgres and creates the data folder inside folder_, so it must own
      // folder_.
      if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        problem_ = "cannot hand the cluster folder to the postgres user";
        return;
      }
    }
    // Trust authentication lets the user riffbox connect without a password, and --no-sync skips
    // flushing the new files to disk.
    if (!Run({(bin_ / "initdb").string(), "-D", (folder_ / "data").string(), "-U", "riffbox", "--auth=trust",
              "-E", "UTF8", "--no-sync"})) {
      problem_ = "initdb failed";
      return;
    }
    started_ = Start();
    if (!started_) problem_ = "pg_ctl start failed";
  }
  ~PostgresCluster() { Stop(); }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Empty when the cluster runs; else why not (the test then skips).
  const std::string& problem() const { return problem_; }
  // With host set to a folder, the client looks for the Unix socket in that folder, named after
  // port 5432.
  std::string Url() const { return "postgresql:///postgres?host=" + folder_.string() + "&port=5432&user=riffbox"; }

  // -k puts the socket in folder_, an empty listen_addresses turns off TCP, and -w waits until the
  // server accepts connections before pg_ctl returns.
  bool Start() {
    return Run({(bin_ / "pg_ctl").string(), "-D", (folder_ / "data").string(), "-w", "-l",
                (folder_ / "server.log").string(), "-o",
                "-k " + folder_.string() + " -p 5432 -c listen_addresses= -c fsync=off", "start"});
  }
  void Stop() {
    if (!started_) return;
    // Immediate mode ends the server without waiting for connected clients, which keeps the test
    // that calls Stop from hanging on open service connections.
    Run({(bin_ / "pg_ctl").string(), "-D", (folder_ / "data").string(), "-w", "-m", "immediate", "stop"});
    started_ = false;
  }

 private:
  static std::filesystem::path FindBin() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // The error_code overload leaves the loop empty instead of throwing when the folder is
    // missing.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    }
    std::sort(found.begin(), found.end());
    // The last path in sorted order is taken when several installed versions have initdb.
    return found.empty() ? std::filesystem::path() : found.back();
  }

  bool Run(std::vector<std::string> argv) {
    argv.insert(argv.begin(), asUser_.begin(), asUser_.end());
    const auto result = platform::RunProcess(argv, platform::ProcessOutput::Capture);
    // False both when the process could not be run and when it exited with a non-zero code.
    return result && result->exitCode == 0;
  }

  testing_support::TempDir root_;
  std::filesystem::path bin_;
  std::filesystem::path folder_;
  std::vector<std::string> asUser_;
  std::string problem_;
  bool started_ = false;
};

}  // namespace server_testing
