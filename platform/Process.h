// Starting other programs (the browser through xdg-open, the desktop's folder
// picker) without a shell: the arguments reach the program exactly as given,
// so no text from a server or the user can turn into a command.
//
// The child gets stdin from /dev/null, default signal dispositions, an empty
// signal mask and no descriptors beyond 0-2; it inherits the environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ProcessOutput {
  Inherit,  // the child writes to our stdout
  Capture,  // the child's stdout is collected into ProcessResult::output
};

struct ProcessResult {
  int exitCode = -1;   // exit status, or 128 + signal number when killed by a signal
  std::string output;  // the child's stdout with ProcessOutput::Capture
};

// Starts argv[0] (searched on PATH when it has no '/') and returns without
// waiting; the child is reaped in the background. False with *error set when
// it could not be started (empty argv, program not found, not executable).
[[nodiscard]] bool StartProcess(const std::vector<std::string>& argv, std::string* error = nullptr);

// Starts argv[0] like StartProcess and waits for it to end. nullopt with
// *error set when it could not be started.
[[nodiscard]] std::optional<ProcessResult> RunProcess(const std::vector<std::string>& argv,
                                                      ProcessOutput output = ProcessOutput::Inherit,
                                                      std::string* error = nullptr);

}  // namespace platform
