// The riffbox-service program itself: prints the port it picked, answers,
// and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

// Path to the built program, fixed at build time through RIFFBOX_BINARY_DIR.
const std::string kProgram = std::string(RIFFBOX_BINARY_DIR) + "/bin/riffbox-service";

// A spawned program. pid stays -1 and output stays null when the pipe could not be made.
struct Child {
  pid_t pid = -1;
  FILE* output = nullptr;
};

// Starts the program with the given arguments after its own path. Its standard output goes into a
// pipe that the parent reads through Child::output, while standard error stays shared with the
// test.
Child Spawn(const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    // Reached only when execv fails, so the child's exit status is 127. _exit skips the forked
    // copy's atexit handlers and stdio flush.
    _exit(127);
  }
  // Closing the parent's write end lets reads see end of file once the child exits.
  close(pipeFds[1]);
  return {pid, fdopen(pipeFds[0], "r")};
}

// Exit status, or -1 when the child did not end within the time.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Polls every 20 ms. A child ended by a signal rather than by exit reports 128 instead of an
    // exit code.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Past the deadline the child is killed and reaped, so no zombie is left behind.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

using ServiceProcessTest = ServiceTest;

TEST_F(ServiceProcessTest, PrintsThePickedPortServesAndStopsOnSigterm) {
  Child child = Spawn({"--content", pack_.string(), "--data", data_.string(), "--port", "0", "--presence-port", "0",
                       "--log-level", "error"});
  ASSERT_GT(child.pid, 0);
  ASSERT_NE(child.output, nullptr);
  char line[256] = {};
  // With --port 0 the kernel picks the port, so the test reads it from the first line the program
  // prints.
  ASSERT_NE(fgets(line, sizeof line, child.output), nullptr);
  std::smatch match;
  const std::string text = line;
  ASSERT_TRUE(std::regex_search(text, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)"))) << text;
  const int port = std::stoi(match[1].str());
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  auto res = client.Get((std::string("/qlnnew/") + kPackage).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, packageBytes_);

  kill(child.pid, SIGTERM);
  EXPECT_EQ(WaitForExit(child.pid, std::chrono::seconds(10)), 0);
  fclose(child.output);
  // After a clean stop, the data folder holds the service database.
  EXPECT_TRUE(std::filesystem::is_regular_file(data_ / "service.db"));
  // The access log names the request path, never a query or body.
  std::ifstream accessLog(data_ / "access.log");
  std::string logged((std::istreambuf_iterator<char>(accessLog)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find(std::string("GET /qlnnew/") + kPackage + " 200"), std::string::npos) << logged;
}

TEST_F(ServiceProcessTest, TheOperatorGrantsAndRevokesLocalSongFiles) {
  // Each lookup opens the data folder afresh through a RunningService, so it sees what the
  // separate program process wrote.
  const auto grade = [&](const std::string& userId) {
    RunningService service(Options());
    return service.service().accounts().FindAccountById(userId)->grade;
  };
  {
    RunningService service(Options());
    server::Account account;
    account.userId = "alice";
    account.name = "Alice";
    account.email = "a@example.test";
    account.grade = "1";
    account.passwordHash = "not a real hash";
    ASSERT_TRUE(service.service().accounts().CreateAccount(account, now_));
  }
  const auto run = [&](const std::vector<std::string>& arguments) {
    Child child = Spawn(arguments);
    const int status = WaitForExit(child.pid, std::chrono::seconds(20));
    fclose(child.output);
    return status;
  };
  EXPECT_EQ(run({"--data", data_.string(), "--grant-local-files", "alice"}), 0);
  EXPECT_EQ(grade("alice"), "2");
  EXPECT_EQ(run({"--data", data_.string(), "--revoke-local-files", "alice"}), 0);
  EXPECT_EQ(grade("alice"), "1");
  // An unknown account makes the program exit with 1. A data folder with no existing storage also
  // gives 1, and must not gain a database.
  EXPECT_EQ(run({"--data", data_.string(), "--grant-local-files", "nobody"}), 1) << "no such account";
  const auto elsewhere = std::filesystem::path(root_.path()) / "typo";
  EXPECT_EQ(run({"--data", elsewhere.string(), "--grant-local-files", "alice"}), 1);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "service.db")) << "a mistyped folder gets no new storage";
}

TEST_F(ServiceProcessTest, RefusesABadCommandLineWithUsage) {
  Child child = Spawn({"--content", pack_.string()});
  ASSERT_GT(child.pid, 0);
  // A missing --data is a usage error, which exits with 2.
  EXPECT_EQ(WaitForExit(child.pid, std::chrono::seconds(10)), 2);
  fclose(child.output);
}

}  // namespace
}  // namespace server_testing
