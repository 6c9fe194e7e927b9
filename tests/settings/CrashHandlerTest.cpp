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
#include <thread>

#include "TempDir.h"
#include "platform/IniFile.h"
#include "platform/WorkerThread.h"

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

constexpr char kSnapshot[] = "[GENERAL]\r\nfile_version=970\r\n";

void FaultOnBadAddress() { *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10)) = 1; }
void Abort() { std::abort(); }

// Tramples the bytes around a heap block, the way a wild write would, then
// aborts as the allocator's own check would. Not instrumented, so the
// sanitizer does not stop the write itself.
__attribute__((no_sanitize("address"), noinline)) void Trample(unsigned char* block) {
  for (int i = -16; i < 48; ++i) block[i] = 0xA5;
}
void AbortWithACorruptHeap() {
  auto* block = static_cast<unsigned char*>(std::malloc(32));
  Trample(block);
  std::abort();
}

// A second fatal signal raised inside the first's handling (an allocator
// that aborts again while the dump is written): the process must still end.
void AbortInsideTheHandler(int) { std::abort(); }
void FaultWhileHandling() {
  struct sigaction inner {};
  inner.sa_handler = &AbortInsideTheHandler;
  sigemptyset(&inner.sa_mask);
  // SIGSEGV's previous handler aborts: the crash handler hands on to it.
  ::sigaction(SIGSEGV, &inner, nullptr);
}

// Recurses until the stack runs out (the
// limit is never reached; it only keeps the compiler from calling it endless).
volatile int gRecursionLimit = 1 << 30;
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= gRecursionLimit) return frame[0];
  return Recurse(depth + 1) + frame[0];
}
// On one of the program's worker threads, which get their signal stack
// when they start (nobody calls PrepareThreadForCrashHandling here).
void OverflowTheStackOfAWorkerThread() {
  platform::WorkerThread worker("overflow", 0x7fff);
  platform::WorkerThread::Hooks hooks;
  hooks.onMessage = [](uint32_t message, uintptr_t, intptr_t) {
    if (message == 1) (void)Recurse(0);
  };
  if (!worker.Start(std::move(hooks))) return;
  worker.PostThreadMessage(1);
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

// Waits for the child; kills it and returns false when it has not ended in time.
bool WaitAtMost(pid_t child, int* status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, status, 0);
  return false;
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
  } cases[] = {{&FaultOnBadAddress, SIGSEGV, "signal: 11 SIGSEGV"},
               {&Abort, SIGABRT, "signal: 6 SIGABRT"},
               {&AbortWithACorruptHeap, SIGABRT, "signal: 6 SIGABRT"},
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
      SetEmergencySnapshot(kSnapshot);
      c.crash();
      ::_exit(91);
    }
    int status = 0;
    ASSERT_TRUE(WaitAtMost(child, &status, std::chrono::seconds(20))) << "the crashed process ended";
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
    EXPECT_EQ(platform::ReadFileBytes(songPath).value_or(""), kSnapshot);
    EXPECT_FALSE(std::filesystem::exists(songPath + ".part"));
  }
}

TEST(CrashHandler, AHandlerThatCannotFinishStillEndsTheProcess) {
  // Two ways to wedge it: a fault while handling that re-enters, and a
  // handler that hangs in whatever it hands on to (bounded by the alarm).
  const struct {
    const char* what;
    void (*handOnTo)();  // sets the handler the crash filter hands on to
  } cases[] = {{"re-entry", &FaultWhileHandling},
               {"hang", [] {
                  struct sigaction hang {};
                  hang.sa_handler = [](int) {
                    for (;;) ::pause();
                  };
                  sigemptyset(&hang.sa_mask);
                  ::sigaction(SIGSEGV, &hang, nullptr);
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const std::string songPath = dir.File("RiffBox.tmp");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, STDERR_FILENO);
      c.handOnTo();
      if (!InstallCrashFilter(dir.File("dump"), songPath)) ::_exit(90);
      SetEmergencySnapshot(kSnapshot);
      FaultOnBadAddress();
      ::_exit(91);
    }
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitAtMost(child, &status, std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 91));
    EXPECT_EQ(platform::ReadFileBytes(songPath).value_or(""), kSnapshot) << "the song was saved first";
  }
}

}  // namespace
}  // namespace settings
