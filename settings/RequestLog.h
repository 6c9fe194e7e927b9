// "404.log": failed service requests, one line each.
//
// File format: UTF-16LE, starting with the byte-order mark FF FE; every entry
// is "[YYYY-MM-DD HH:MM:SS]" (local time, "Invalid DateTime" when the time
// cannot be converted) directly followed by the text and "\r\n".
//
// Each entry is one open-append-close; any thread may write. An entry is a
// single write to a file opened for appending, so entries from two threads
// never mix, and a new file gets its mark atomically before any entry.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace settings {

class RequestLog {
 public:
  explicit RequestLog(std::string path);

  const std::string& Path() const { return path_; }

  // False when the file cannot be created or written; the entry is lost.
  bool AppendRequestLog(std::string_view text) const;
  bool AppendRequestLog(std::string_view text, std::time_t when) const;

 private:
  std::string path_;
};

// "[YYYY-MM-DD HH:MM:SS]" of `when` in local time, or "Invalid DateTime".
std::string RequestLogTimestamp(std::time_t when);

}  // namespace settings
