// Load on the reference service's account paths: N users (default 50) at
// once, each in a loop for the run time (default 60 s): start a session, log
// in, list the slots, save a slot (the program's multipart upload), load it
// back. Every request goes through the program's own clients over loopback.
// Reported per storage back end, side by side: requests per second, p50 and
// p95 of the request time, and errors (a wrong or failed reply). SQLite is
// the reference; PostgreSQL (a throw-away local cluster, skipped when it is
// not installed) is reported with its ratio against it.
// Password hashing runs at libsodium's minimum cost here, so that the run
// measures the service rather than Argon2 (one interactive hash costs about
// 64 MiB and a tenth of a second per login).
//
//   bench_accounts [--seconds N] [--users N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "server/PasswordHash.h"
#include "server/RiffBoxService.h"
#include "server/PostgresCluster.h"  // tests/server
#include "services/GenericHTTPClient.h"
#include "services/ServiceRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  size_t requests = 0;
  size_t errors = 0;
  double seconds = 0;
  double p50Ms = 0;
  double p95Ms = 0;
};

class Worker {
 public:
  Worker(int port, std::string userId, std::filesystem::path songFile)
      : userId_(std::move(userId)), songFile_(std::move(songFile)), url_("http://127.0.0.1:" + std::to_string(port)) {
    context_.messageServer = {"127.0.0.1", port};
    context_.connectTimeoutMs = 10000;
    context_.totalTimeoutMs = 30000;
  }

  void Run(Clock::time_point end) {
    const std::string digest = services::Cmd5Capi("password");
    while (Clock::now() < end) {
      const std::string session = Gateway("MODE=START&SITE=KOR", [](const std::string& r) { return r.size() == 32; });
      if (session.empty()) continue;
      Gateway("MODE=USER_LOGIN&USER_ID=" + userId_ + "&USER_PASSWD=" + digest + "&APP_SESSION_ID=" + session,
              [](const std::string& r) { return std::count(r.begin(), r.end(), ',') == 3; });
      Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session,
              [](const std::string& r) { return std::count(r.begin(), r.end(), '\x0e') == 20; });
      const int slot = 1 + static_cast<int>(requests_ % 20);
      Timed([&] {
        services::GenericHTTPClient upload;
        upload.AddTextField("SAVE_SLOT", "MODE");
        upload.AddTextField(session, "APP_SESSION_ID");
        upload.AddTextField("Load test", "SLOT_TITLE");
        upload.AddNumberField("SLOT_NUM", slot);
        upload.AddTextField("120", "SLOT_PLAYTIME");
        upload.AddFileField(songFile_.string(), "data");
        return upload.Post(url_ + "/Gateway.php") && upload.Reply() == "1";
      });
      Timed([&] {
        const auto bytes = services::ServiceRequestBytes(
            context_,
            "127.0.0.1/Gateway.php?MODE=LOAD_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=" + std::to_string(slot), 10);
        return bytes && bytes->size() > 99;
      });
    }
  }

  std::vector<double> latenciesMs;
  size_t errors = 0;

 private:
  template <typename Check>
  std::string Gateway(const std::string& query, Check check) {
    std::string reply;
    Timed([&] {
      reply = services::ServiceRequest(context_, "127.0.0.1/Gateway.php?" + query, 10);
      return check(reply);
    });
    return reply;
  }

  template <typename Request>
  void Timed(Request request) {
    const auto start = Clock::now();
    const bool ok = request();
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ++requests_;
    if (!ok) ++errors;
  }

  std::string userId_;
  std::filesystem::path songFile_;
  std::string url_;
  services::ServiceContext context_;
  size_t requests_ = 0;
};

Figures RunLoad(const std::string& databaseUrl, int users, int seconds) {
  testing_support::TempDir root;
  const std::filesystem::path folder(root.path());
  std::filesystem::create_directories(folder / "pack");
  server::ServiceOptions options;
  options.contentFolder = (folder / "pack").string();
  options.dataFolder = (folder / "data").string();
  options.port = 0;
  options.threads = users + 8;
  options.accessLog = "";
  options.databaseUrl = databaseUrl;
  options.accounts.hashCost = server::PasswordHashCost::Minimum();
  server::ServiceLog log(server::LogLevel::Error, stderr);
  server::RiffBoxService service(options, nullptr, log);
  std::string error;
  if (!service.Bind(error)) {
    std::fprintf(stderr, "bench_accounts: %s\n", error.c_str());
    std::exit(1);
  }
  std::thread serving([&] { service.Run(); });

  const auto songFile = folder / "song.rbw";
  std::ofstream(songFile, std::ios::binary) << std::string(8 * 1024, 'S');
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < users; ++i) {
    const std::string userId = "load" + std::to_string(i);
    server::Account account;
    account.userId = userId;
    account.name = userId;
    account.email = userId + "@example.test";
    account.grade = "1";
    account.passwordHash = server::HashPassword(server::ClientPasswordDigest("password"), options.accounts.hashCost);
    service.accounts().CreateAccount(account, server::SystemSeconds());
    workers.push_back(std::make_unique<Worker>(service.port(), userId, songFile));
  }

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (auto& worker : workers) threads.emplace_back([&worker, end] { worker->Run(end); });
  for (auto& thread : threads) thread.join();
  Figures figures;
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  service.Stop();
  serving.join();

  std::vector<double> all;
  for (const auto& worker : workers) {
    all.insert(all.end(), worker->latenciesMs.begin(), worker->latenciesMs.end());
    figures.errors += worker->errors;
  }
  figures.requests = all.size();
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    figures.p50Ms = all[all.size() / 2];
    figures.p95Ms = all[std::min(all.size() - 1, all.size() * 95 / 100)];
  }
  return figures;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-10s %8zu requests %9.1f req/s   p50 %7.2f ms   p95 %7.2f ms   errors %zu\n", name, f.requests,
              f.requests / f.seconds, f.p50Ms, f.p95Ms, f.errors);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  int users = 50;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--users") == 0) users = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("%d users, %d s each back end\n", users, seconds);
  const Figures sqlite = RunLoad("", users, seconds);
  Print("SQLite", sqlite);
  server_testing::PostgresCluster cluster;
  if (!cluster.problem().empty()) {
    std::printf("PostgreSQL skipped: %s\n", cluster.problem().c_str());
    return sqlite.errors == 0 ? 0 : 1;
  }
  const Figures postgres = RunLoad(cluster.Url(), users, seconds);
  Print("PostgreSQL", postgres);
  std::printf("PostgreSQL / SQLite: throughput %.2fx, p95 %.2fx\n",
              (postgres.requests / postgres.seconds) / (sqlite.requests / sqlite.seconds),
              postgres.p95Ms / sqlite.p95Ms);
  return sqlite.errors == 0 && postgres.errors == 0 ? 0 : 1;
}
