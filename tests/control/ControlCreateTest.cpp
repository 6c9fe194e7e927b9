// The control created through its factory by a host program, as the real
// host does, on a machine where no loopback port is free: a network
// namespace of the test's own whose ephemeral port range is two ports, both
// taken. Creation must end at once with a message that says why.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"

namespace {

using ::testing::HasSubstr;

constexpr int kNoNamespace = 77;

// Runs in the forked child before exec: async-signal-safe calls only.
bool WriteAll(const char* path, const char* text, size_t length) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
  ::close(fd);
  return ok;
}

bool TakePort(int port) {
  // Kept open across exec: the host inherits it and the port stays taken.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
}

struct ChildPlan {
  bool root = false;
  std::string uidMap;
  std::string gidMap;
};

bool EnterPortlessNetwork(const ChildPlan& plan) {
  if (plan.root) {
    if (::unshare(CLONE_NEWNET) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    static constexpr char kDeny[] = "deny";
    if (!WriteAll("/proc/self/setgroups", kDeny, sizeof(kDeny) - 1) ||
        !WriteAll("/proc/self/uid_map", plan.uidMap.data(), plan.uidMap.size()) ||
        !WriteAll("/proc/self/gid_map", plan.gidMap.data(), plan.gidMap.size()))
      return false;
  }
  static constexpr char kRange[] = "40000 40001";
  return WriteAll("/proc/sys/net/ipv4/ip_local_port_range", kRange, sizeof(kRange) - 1) && TakePort(40000) &&
         TakePort(40001);
}

TEST(ControlCreateTest, AViewServerThatCannotListenIsAClearErrorNotAHang) {
  testing_support::TempDir program;
  std::ofstream(program.File("config.ini")) << "[OPTIONS]\r\nSoundOutput=nosound\r\n";
  const std::string host = RIFFBOX_BINARY_DIR "/bin/control_test_host";
  const std::string library = RIFFBOX_BINARY_DIR "/bin/libRiffBoxCtrl.so";
  const std::string state = program.File("state");
  char* const argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>(library.c_str()),
                        const_cast<char*>(program.path().c_str()), nullptr};
  // The environment is made before the fork: the child may only make calls
  // that are safe there.
  const std::string stateVariable = "XDG_STATE_HOME=" + state;
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::string_view(*variable).rfind("XDG_STATE_HOME=", 0) != 0) environment.push_back(*variable);
  environment.push_back(const_cast<char*>(stateVariable.c_str()));
  environment.push_back(nullptr);
  ChildPlan plan;
  plan.root = ::geteuid() == 0;
  plan.uidMap = "0 " + std::to_string(::geteuid()) + " 1";
  plan.gidMap = "0 " + std::to_string(::getegid()) + " 1";

  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    if (!EnterPortlessNetwork(plan)) ::_exit(kNoNamespace);
    ::execve(host.c_str(), argv, environment.data());
    ::_exit(127);
  }
  ::close(out[1]);

  // The host's output until it ends; a host still running after a minute hangs.
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{out[0], POLLIN, 0};
    if (::poll(&wait, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(out[0], buffer, sizeof(buffer));
    if (got > 0) output.append(buffer, static_cast<size_t>(got));
    else ended = true;
  }
  ::close(out[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(ended) << "the host did not end: " << output;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "no network namespace of our own on this machine";

  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_THAT(output, HasSubstr("create failed the program's window cannot be shown: its view server could not "
                                "listen on 127.0.0.1"));
}

}  // namespace
