/*
 * Writes timestamped message lines and access lines to their own streams, both under one mutex and
 * flushed after every line. Control characters in the logged text are replaced with '?'. Access
 * lines are written only after OpenAccessLog has set a stream.
 */
#include "server/ServiceLog.h"

#include <ctime>

namespace server {

namespace {

// Gives UTC time in ISO 8601 form ending in 'Z', independent of the machine's time zone.
std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// ParseLogLevel uses these same names, so a level read from text matches the level written out.
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warn: return "warn";
    case LogLevel::Info: return "info";
    case LogLevel::Debug: return "debug";
  }
  return "?";
}

// Control characters in logged request text could forge log lines.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace

// Matching is exact, so "Warn" or "WARN" gives nullopt.
std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  for (const LogLevel level : {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug}) {
    if (text == LevelName(level)) return level;
  }
  return std::nullopt;
}

ServiceLog::ServiceLog(LogLevel level, FILE* messages) : level_(level), messages_(messages) {}

ServiceLog::~ServiceLog() {
  if (ownsAccess_) std::fclose(access_);
}

bool ServiceLog::OpenAccessLog(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  // An empty path leaves access_ null, so Access writes nothing.
  if (path.empty()) return true;
  if (path == "-") {
    // With "-", access lines share the message stream; it is not owned, so the destructor does not
    // close it.
    access_ = messages_;
    return true;
  }
  FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    error = "cannot open access log " + path;
    return false;
  }
  access_ = file;
  ownsAccess_ = true;
  return true;
}

void ServiceLog::Write(LogLevel level, std::string_view message) {
  // Levels that compare above the configured one are dropped before the lock is taken.
  if (level > level_ || !messages_) return;
  std::lock_guard lock(mutex_);
  std::fprintf(messages_, "%s %s %s\n", Timestamp().c_str(), LevelName(level), Printable(message).c_str());
  std::fflush(messages_);
}

void ServiceLog::Access(std::string_view peer, std::string_view method, std::string_view path, int status,
                        size_t bytes, std::chrono::microseconds elapsed) {
  std::lock_guard lock(mutex_);
  if (!access_) return;
  // The elapsed time is printed in milliseconds to one decimal place; for example, 1534 µs becomes
  // "1.5ms".
  std::fprintf(access_, "%s %s %s %s %d %zu %.1fms\n", Timestamp().c_str(), Printable(peer).c_str(),
               Printable(method).c_str(), Printable(path).c_str(), status, bytes, elapsed.count() / 1000.0);
  std::fflush(access_);
}

}  // namespace server
