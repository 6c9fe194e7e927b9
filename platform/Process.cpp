/*
 * Starts external programs with posix_spawnp, either without waiting or waiting for the exit code
 * with optional capture of standard output. SpawnSetup collects the child's file actions and
 * signal attributes. File actions apply in the order they are added, so the constructor, then any
 * stdout redirection, then Spawn must run in that order. WaitForExit turns a wait status into one
 * number, and ReadAll drains a pipe until end of file.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string ErrnoText(int code) {
  char buffer[256];
  return strerror_r(code, buffer, sizeof buffer);  // GNU form: returns the text
}

// File actions and attributes for one spawn, released on every path.
class SpawnSetup {
 public:
  // The child starts with no blocked signals and every signal at its default action, whatever the
  // parent has set, and reads standard input from /dev/null.
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void RedirectStdoutTo(int fd) { posix_spawn_file_actions_adddup2(&actions_, fd, STDOUT_FILENO); }

  // Returns the child's pid, or -1 with *error set.
  pid_t Spawn(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv.front().empty()) {
      SetError(error, "no program given");
      return -1;
    }
    // Descriptors the program has open without close-on-exec stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the program, passes on the parent's environment and reports
    // failure by return value rather than errno.
    const int failure = posix_spawnp(&pid, args[0], &actions_, &attributes_, args.data(), environ);
    if (failure != 0) {
      SetError(error, "cannot start " + argv.front() + ": " + ErrnoText(failure));
      return -1;
    }
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace

bool StartProcess(const std::vector<std::string>& argv, std::string* error) {
  SpawnSetup setup;
  const pid_t pid = setup.Spawn(argv, error);
  if (pid < 0) return false;
  // Reap the child whenever it ends so it never lingers as a zombie.
  std::thread([pid] { WaitForExit(pid); }).detach();
  return true;
}

std::optional<ProcessResult> RunProcess(const std::vector<std::string>& argv, ProcessOutput output,
                                        std::string* error) {
  SpawnSetup setup;
  int pipeEnds[2] = {-1, -1};
  if (output == ProcessOutput::Capture) {
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
      SetError(error, "cannot create a pipe: " + ErrnoText(errno));
      return std::nullopt;
    }
    setup.RedirectStdoutTo(pipeEnds[1]);
  }
  const pid_t pid = setup.Spawn(argv, error);
  // The parent's copy of the write end must be closed so that ReadAll sees end of file once the
  // child's stdout closes.
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (pid < 0) {
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    return std::nullopt;
  }
  ProcessResult result;
  if (pipeEnds[0] >= 0) {
    // Output is drained before waiting, because a child that fills the pipe would otherwise block
    // forever while this thread waits for it to exit.
    result.output = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
  }
  result.exitCode = WaitForExit(pid);
  return result;
}

}  // namespace platform
