/*
 * Writes and reads small UTF-16LE hand-over files with checks against other users' files. Each
 * open refuses symbolic links, and the opened descriptor must be a regular file owned by the
 * effective user before anything is written or read.
 */
#include "host/HandoverFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace host {
namespace {

// Closes the descriptor when the scope ends, on every return path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool OwnedRegularFile(int fd) {
  struct stat info{};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

bool WriteUtf16File(const std::string& path, std::string_view text, ByteOrderMark mark, std::string* error) {
  std::string bytes = mark == ByteOrderMark::kWith ? std::string("\xFF\xFE", 2) : std::string();
  bytes += platform::Utf8ToUtf16LeBytes(text);

  // No O_TRUNC: the file is emptied only after the ownership check, so another user's file is
  // never cut.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0 || !OwnedRegularFile(fd.get()) || ::ftruncate(fd.get(), 0) != 0) {
    // When errno is zero, as after a failed ownership check, EPERM is reported.
    if (error) *error = path + ": " + std::strerror(errno ? errno : EPERM);
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = path + ": " + std::strerror(errno);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> ReadUtf16File(const std::string& path, size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || !OwnedRegularFile(fd.get())) return std::nullopt;
  std::string bytes(maxBytes, '\0');
  size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // A read that ends at an odd count loses its last byte.
  bytes.resize(got & ~size_t{1});  // whole UTF-16 units only
  size_t start = bytes.starts_with(std::string_view("\xFF\xFE", 2)) ? 2 : 0;
  size_t end = start;
  while (end + 1 < bytes.size() && (bytes[end] != '\0' || bytes[end + 1] != '\0')) end += 2;
  return platform::Utf16LeBytesToUtf8(std::string_view(bytes).substr(start, end - start));
}

}  // namespace host
