// The service's diagnostics: leveled messages to standard error and an access
// log (one line per request: time, peer, method, path, status, bytes, ms).
// Query texts and bodies are never logged: they carry session ids.
// Thread-safe.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

enum class LogLevel { Error = 0, Warn = 1, Info = 2, Debug = 3 };

std::optional<LogLevel> ParseLogLevel(std::string_view text);

class ServiceLog {
 public:
  ServiceLog(LogLevel level, FILE* messages);
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  // path "-" writes the access log to the message stream; "" disables it.
  bool OpenAccessLog(const std::string& path, std::string& error);

  void Write(LogLevel level, std::string_view message);
  void Access(std::string_view peer, std::string_view method, std::string_view path, int status, size_t bytes,
              std::chrono::microseconds elapsed);

 private:
  LogLevel level_;
  FILE* messages_;
  FILE* access_ = nullptr;
  bool ownsAccess_ = false;
  std::mutex mutex_;
};

}  // namespace server
