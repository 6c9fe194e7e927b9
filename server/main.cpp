// riffbox-service: see RiffBoxService.h and ServiceOptions.h.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountAdmin.h"
#include "server/ManifestPackageRenderer.h"
#include "server/RiffBoxService.h"
#include "server/ServiceOptions.h"

int main(int argc, char** argv) {
  const auto parsed = server::ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.helpRequested) {
    std::fputs(server::ServiceUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "riffbox-service: %s\n%s", parsed.error.c_str(), server::ServiceUsage().c_str());
    return 2;
  }
  const server::ServiceOptions& options = parsed.options;
  if (parsed.gradeChange) {
    std::string message;
    const bool changed = server::ApplyGradeChange(options, *parsed.gradeChange, message);
    std::fprintf(changed ? stdout : stderr, "riffbox-service: %s\n", message.c_str());
    return changed ? 0 : 1;
  }

  // SIGTERM and SIGINT are taken by one waiting thread (never by a handler
  // running inside a worker), which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGUSR1);  // sent by main itself when Run ends on its own
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  server::ServiceLog log(options.logLevel, stderr);
  try {
    std::string error;
    const std::string accessLog = options.accessLog.empty() ? options.dataFolder + "/access.log" : options.accessLog;
    // Without a manifest only the pack's rendered files are served.
    const int renderJobs =
        options.renderJobs > 0 ? options.renderJobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    auto renderer = server::ManifestPackageRenderer::Create(options.contentFolder, renderJobs, error);
    if (!renderer) log.Write(server::LogLevel::Warn, "no on-demand rendering: " + error);
    server::RiffBoxService service(options, renderer.get(), log);
    if (!log.OpenAccessLog(accessLog, error) || !service.Bind(error)) {
      std::fprintf(stderr, "riffbox-service: %s\n", error.c_str());
      return 1;
    }
    std::printf("riffbox-service listening on %s:%d\n", options.bindAddress.c_str(), service.port());
    if (service.presencePort() >= 0) {
      log.Write(server::LogLevel::Info, "presence server on port " + std::to_string(service.presencePort()));
    }
    std::fflush(stdout);

    std::thread signalWaiter([&] {
      int signalNumber = 0;
      sigwait(&stopSignals, &signalNumber);
      if (signalNumber != SIGUSR1) log.Write(server::LogLevel::Info, "signal " + std::to_string(signalNumber));
      service.Stop();
    });
    service.Run();
    // Run may also end on its own (listen failure): wake the waiter.
    pthread_kill(signalWaiter.native_handle(), SIGUSR1);
    signalWaiter.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "riffbox-service: %s\n", e.what());
    return 1;
  }
  return 0;
}
