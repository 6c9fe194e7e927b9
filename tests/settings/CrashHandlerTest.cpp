#include "settings/CrashHandler.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "TempDir.h"
#include "platform/IniFile.h"

namespace settings {
namespace {

TEST(CrashHandler, DumpNameIsTheLocalDateAndTime) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 11;
  local.tm_hour = 23;
  local.tm_min = 5;
  local.tm_sec = 5;
  EXPECT_EQ(DumpFileName(local), "20261211-230505.dmp");
}

TEST(CrashHandler, CivilTimeMatchesTheCLibrary) {
  for (int64_t seconds : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{1796943905},
                          int64_t{4107542399} /* 2100-02-28 23:59:59 */, int64_t{-1}}) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm expected{};
    gmtime_r(&t, &expected);
    const CivilTime got = CivilTimeFromEpoch(seconds);
    EXPECT_EQ(got.year, expected.tm_year + 1900) << seconds;
    EXPECT_EQ(got.month, expected.tm_mon + 1) << seconds;
    EXPECT_EQ(got.day, expected.tm_mday) << seconds;
    EXPECT_EQ(got.hour, expected.tm_hour) << seconds;
    EXPECT_EQ(got.minute, expected.tm_min) << seconds;
    EXPECT_EQ(got.second, expected.tm_sec) << seconds;
  }
}

void SaveSong(const char* path, void* /*context*/) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const char text[] = "[GENERAL]\r\nfile_version=970\r\n";
  (void)!::write(fd, text, sizeof(text) - 1);
  ::close(fd);
}

void FaultOnBadAddress() { *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10)) = 1; }
void Abort() { std::abort(); }

// Recurses until the stack runs out, on a thread with a small stack (the
// limit is never reached; it only keeps the compiler from calling it endless).
volatile int gRecursionLimit = 1 << 30;
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= gRecursionLimit) return frame[0];
  return Recurse(depth + 1) + frame[0];
}
void* OverflowThread(void*) {
  PrepareThreadForCrashHandling();
  return reinterpret_cast<void*>(static_cast<intptr_t>(Recurse(0)));
}
void OverflowTheStackOfAWorkerThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, &OverflowThread, nullptr) == 0) pthread_join(thread, nullptr);
}

std::string LocalDumpName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return DumpFileName(local);
}

TEST(CrashHandler, CrashingChildLeavesADumpAndSavesTheSong) {
  const struct {
    void (*crash)();
    int signal;
    const char* signalLine;
  } cases[] = {{&FaultOnBadAddress, SIGSEGV, "signal: 11 SIGSEGV"}, {&Abort, SIGABRT, "signal: 6 SIGABRT"},
               {&OverflowTheStackOfAWorkerThread, SIGSEGV, "signal: 11 SIGSEGV"}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.signalLine);
    testing_support::TempDir dir;
    const std::string dumpFolder = dir.File("dump");
    const std::string songPath = dir.File("RiffBox.tmp");
    const std::time_t before = std::time(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, STDERR_FILENO);  // the sanitizers' own crash report
      if (!InstallCrashFilter(dumpFolder, songPath)) ::_exit(90);
      SetEmergencySaveHook(&SaveSong, nullptr);
      c.crash();
      ::_exit(91);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::time_t after = std::time(nullptr);
    // The process still ends abnormally: by the signal, or through a
    // sanitizer's handler that ran after ours.
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 0);
      EXPECT_NE(WEXITSTATUS(status), 90);
      EXPECT_NE(WEXITSTATUS(status), 91);
    }

    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(dumpFolder)) dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string name = dumps[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}-\d{6}\.dmp)"))) << name;
    EXPECT_GE(name, LocalDumpName(before));
    EXPECT_LE(name, LocalDumpName(after));

    const std::string dump = platform::ReadFileBytes(dumps[0].string()).value_or("");
    EXPECT_NE(dump.find(c.signalLine), std::string::npos) << dump;
    EXPECT_NE(dump.find("\nbacktrace:\n"), std::string::npos) << dump;
    if (c.crash == &FaultOnBadAddress) {
      EXPECT_NE(dump.find("fault address: 0x0000000000000010"), std::string::npos) << dump;
    }
#if defined(__x86_64__)
    EXPECT_NE(dump.find("\n  rip 0x"), std::string::npos) << dump;
#endif
    EXPECT_EQ(platform::ReadFileBytes(songPath).value_or(""), "[GENERAL]\r\nfile_version=970\r\n");
  }
}

}  // namespace
}  // namespace settings
