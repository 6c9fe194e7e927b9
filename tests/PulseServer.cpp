/*
 * Runs a private pulseaudio daemon for tests: the constructor writes a startup script into a
 * temporary folder, points PULSE_SERVER at the script's unix socket and calls Start, which
 * launches the daemon and polls pactl until it answers. Stop finds the daemon only through the pid
 * file in the runtime folder. RemoveSink and AddSink change the running server through pactl.
 */
#include "PulseServer.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Process.h"

namespace testing_support {

namespace {
constexpr const char* kSinkArguments = "sink_name=riffbox_test rate=44100 channels=2";
}

PulseServer::PulseServer() {
  // mkdtemp failed: nothing is set up, Start is never called and running_ stays false.
  if (dir_.path().empty()) {
    why_ = "no temp folder";
    return;
  }
  runtime_ = dir_.path() + "/runtime";
  socket_ = runtime_ + "/native";
  script_ = dir_.path() + "/server.pa";
  std::filesystem::create_directories(runtime_);
  std::filesystem::create_directories(dir_.path() + "/home");
  chmod(runtime_.c_str(), 0700);
  std::ofstream script(script_);
  script << "load-module module-null-sink " << kSinkArguments << "\n"
         << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n"
         << "set-default-sink riffbox_test\n"
         << "set-default-source riffbox_test.monitor\n";
  script.close();
  // Overwrites any PULSE_SERVER already set, so every client in this process reaches this daemon's
  // socket.
  setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  // No sound server of the desktop and no JACK may answer instead.
  setenv("JACK_NO_START_SERVER", "1", 1);
  Start();
}

PulseServer::~PulseServer() {
  Stop();
  unsetenv("PULSE_SERVER");
}

bool PulseServer::Start() {
  if (running_) return true;
  std::string error;
  // The daemon runs as the user it is started by (root in CI): a private
  // instance with its own runtime folder and home, never the system one.
  const auto result = platform::RunProcess(
      {"env", "HOME=" + dir_.path() + "/home", "XDG_RUNTIME_DIR=" + runtime_, "PULSE_RUNTIME_PATH=" + runtime_,
       "XDG_CONFIG_HOME=" + dir_.path() + "/home", "pulseaudio", "--daemonize=yes", "--system=false", "-n", "-F",
       script_, "--exit-idle-time=-1", "--use-pid-file=yes", "--realtime=yes", "--high-priority=yes", "--log-level=error",
       "--log-target=stderr"},
      platform::ProcessOutput::Inherit, &error);
  if (!result || result->exitCode != 0) {
    why_ = result ? "pulseaudio exited with " + std::to_string(result->exitCode) : "pulseaudio: " + error;
    return false;
  }
  // The socket answers once the daemon is up.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Up to 50 tries 100 ms apart, about five seconds, before giving up.
    if (Pactl("info")) {
      running_ = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  why_ = "pulseaudio did not answer";
  // Stop kills a daemon that started but never answered, found through its pid file.
  Stop();
  return false;
}

void PulseServer::Stop() {
  std::ifstream pidFile(runtime_ + "/pid");
  long pid = 0;
  // No readable pid file, or a pid of 0 or 1, means nothing to kill; kill on those would reach a
  // process group or init.
  if (!(pidFile >> pid) || pid <= 1) {
    running_ = false;
    return;
  }
  kill(static_cast<pid_t>(pid), SIGTERM);
  // Signal 0 only checks that the process exists; this waits up to 50 × 20 ms, one second, for
  // SIGTERM to end it.
  for (int attempt = 0; attempt < 50 && kill(static_cast<pid_t>(pid), 0) == 0; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (kill(static_cast<pid_t>(pid), 0) == 0) kill(static_cast<pid_t>(pid), SIGKILL);
  std::error_code ignored;
  // Removing the pid file keeps a later Stop from signalling a pid that may since belong to
  // another process.
  std::filesystem::remove(runtime_ + "/pid", ignored);
  running_ = false;
}

bool PulseServer::Pactl(const std::string& command, const std::string& argument) {
  std::vector<std::string> argv = {"pactl", command};
  if (!argument.empty()) argv.push_back(argument);
  const auto result = platform::RunProcess(argv, platform::ProcessOutput::Capture);
  return result && result->exitCode == 0;
}

bool PulseServer::RemoveSink() { return Pactl("unload-module", "module-null-sink"); }

bool PulseServer::AddSink() {
  // The same sink arguments as kSinkArguments; the new sink must be made the default again.
  const auto result = platform::RunProcess({"pactl", "load-module", "module-null-sink", "sink_name=riffbox_test",
                                            "rate=44100", "channels=2"},
                                           platform::ProcessOutput::Capture);
  return result && result->exitCode == 0 && Pactl("set-default-sink", "riffbox_test") &&
         Pactl("set-default-source", "riffbox_test.monitor");
}

}  // namespace testing_support
