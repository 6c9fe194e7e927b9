/*
 * Tests RunProcess, which waits for the child and returns an optional result with its exit code
 * and, under ProcessOutput::Capture, its output, and StartProcess, which only reports whether the
 * child launched. Both fill an error string on failure. The children are printf and sh.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(Process, ArgumentsReachTheProgramUntouchedByAnyShell) {
  const std::string hostile = "$(touch pwned); `id` | rm -rf / ; 'q\" *";
  std::string error;
  // Every shell metacharacter in hostile must come back verbatim; a shell would have expanded or
  // split it.
  auto result = RunProcess({"printf", "%s|%s", "two words", hostile}, ProcessOutput::Capture, &error);
  ASSERT_TRUE(result.has_value()) << error;
  EXPECT_EQ(result->exitCode, 0);
  EXPECT_EQ(result->output, "two words|" + hostile);
}

TEST(Process, ReportsExitCodesAndDeathBySignal) {
  struct Case {
    const char* script;
    int exitCode;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + 15}};
  for (const Case& c : cases) {
    auto result = RunProcess({"sh", "-c", c.script});
    ASSERT_TRUE(result.has_value()) << c.script;
    EXPECT_EQ(result->exitCode, c.exitCode) << c.script;
  }
}

TEST(Process, ChildGetsEmptyStdinAndNoneOfOurDescriptors) {
  const int ours = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(ours, 3);
  // cat returns at once only if stdin is empty; the shell then checks /proc for the fd number this
  // test left open.
  const std::string script =
      "cat; if [ -e /proc/$$/fd/" + std::to_string(ours) + " ]; then echo leaked; else echo closed; fi";
  auto result = RunProcess({"sh", "-c", script}, ProcessOutput::Capture);
  close(ours);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->output, "closed\n");
}

TEST(Process, UnstartableProgramsAreErrors) {
  std::string error;
  EXPECT_FALSE(RunProcess({"riffbox-no-such-program"}, ProcessOutput::Capture, &error).has_value());
  EXPECT_NE(error.find("riffbox-no-such-program"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(StartProcess({}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(StartProcess({"riffbox-no-such-program"}, &error));
}

TEST(Process, StartReturnsWithoutWaitingAndTheChildRuns) {
  const std::filesystem::path marker =
      std::filesystem::temp_directory_path() / ("riffbox-process-" + std::to_string(getpid()));
  std::filesystem::remove(marker);
  // The child waits for the marker's parent to be told to go on, proving Start did not wait.
  const std::filesystem::path go = marker.string() + ".go";
  std::filesystem::remove(go);
  std::string error;
  // "sh" fills $0, so go and marker arrive as $1 and $2; the child creates marker only after go
  // exists.
  ASSERT_TRUE(StartProcess({"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; : > \"$2\"", "sh",
                            go.string(), marker.string()},
                           &error))
      << error;
  // go does not exist yet, so the child cannot have finished; a waiting StartProcess would never
  // have returned.
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::FILE* file = std::fopen(go.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
  std::filesystem::remove(go);
}

}  // namespace
}  // namespace platform
