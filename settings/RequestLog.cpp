#include "settings/RequestLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Text.h"

namespace settings {
namespace {

constexpr char kByteOrderMark[] = {'\xFF', '\xFE'};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates the file holding only the byte-order mark, unless it exists. The
// mark is written to a private file that is then linked into place, so no
// other writer can ever append to a file that lacks it.
bool EnsureFileWithMark(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return true;
  std::string tmpl = path + ".new.XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  const bool written = WriteAll(fd, std::string_view(kByteOrderMark, 2)) && ::fchmod(fd, 0644) == 0;
  ::close(fd);
  const bool linked = written && (::link(tmpl.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(tmpl.c_str());
  return linked;
}

}  // namespace

std::string RequestLogTimestamp(std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) return "Invalid DateTime";
  char stamp[64];
  if (std::strftime(stamp, sizeof(stamp), "[%Y-%m-%d %H:%M:%S]", &local) == 0) return "Invalid DateTime";
  return stamp;
}

RequestLog::RequestLog(std::string path) : path_(std::move(path)) {}

bool RequestLog::AppendRequestLog(std::string_view text) const {
  return AppendRequestLog(text, std::time(nullptr));
}

bool RequestLog::AppendRequestLog(std::string_view text, std::time_t when) const {
  if (!EnsureFileWithMark(path_)) return false;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  std::string entry = RequestLogTimestamp(when);
  entry += text;
  entry += "\r\n";
  const bool ok = WriteAll(fd, platform::Utf8ToUtf16LeBytes(entry));
  return (::close(fd) == 0) && ok;
}

}  // namespace settings
