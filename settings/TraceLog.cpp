/*
 * Keeps one process-wide trace logger. The mutex serialises switching it on and off, gTraceOwner
 * owns the logger, and gTrace publishes its address so that ActiveTrace needs no lock.
 */
#include "settings/TraceLog.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/Folders.h"

namespace settings {
namespace {

std::mutex gTraceMutex;
std::unique_ptr<CPLog> gTraceOwner;
std::atomic<CPLog*> gTrace{nullptr};

std::string TraceFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof(name), "trace-%Y%m%d-%H%M%S.html", &local);
  return name;
}

}  // namespace

bool OptionEnablesTrace(std::string_view option) { return option.size() >= 2 && option[1] == '1'; }

bool EnableTrace(std::string_view option, const std::string& traceFolder) {
  // An option that does not ask for tracing changes nothing and only reports whether tracing is
  // already on.
  if (!OptionEnablesTrace(option)) return gTrace.load() != nullptr;
  std::lock_guard lock(gTraceMutex);
  if (gTraceOwner) return true;
  auto log = std::make_unique<CPLog>(platform::JoinPath(traceFolder, TraceFileName()));
  if (!log->Create()) return false;
  gTraceOwner = std::move(log);
  gTrace.store(gTraceOwner.get());
  return true;
}

CPLog* ActiveTrace() { return gTrace.load(); }

void DisableTrace() {
  std::lock_guard lock(gTraceMutex);
  // The published pointer is cleared before the logger is destroyed.
  gTrace.store(nullptr);
  gTraceOwner.reset();
}

}  // namespace settings
