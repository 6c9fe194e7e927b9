/*
 * Keeps one launcher per user: Acquire takes an exclusive flock on a lock file in the runtime
 * folder, and the holder listens on a Unix socket beside it. A later start calls HandOver, which
 * connects and sends "FIND <title>"; on "OK" it sends "MSG <number>" and waits for "DONE". The
 * listener thread answers through the find and deliver callbacks. Both ends check that the peer
 * runs as the same user, and StopListening wakes the listener through a pipe before closing the
 * socket.
 */
#include "host/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Folders.h"
#include "platform/Text.h"

namespace host {
namespace {

// Fixed for every edition: one running launcher per user, as the named
// mutex of old allowed.
constexpr char kInstanceName[] = "RiffBox-{7C2F9E41-6B3D-4A8E-B05C-2D91E6F4A738}";
constexpr int kLineTimeoutMs = 2000;
constexpr size_t kMaxLine = 1024;

// Reads one '\n'-ended line within the time-out; nullopt on end, error or
// time-out.
std::optional<std::string> ReadLine(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
  // Reads one byte at a time so nothing after the newline is taken. The 2000 ms deadline covers
  // the whole line, and a line of 1024 characters or more is refused.
  while (line.size() < kMaxLine) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE.
    const ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating NUL.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The listener's owner is checked as well, so a socket that another user bound is not spoken to.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string SingleInstance::RuntimeFolder() {
  // XDG_RUNTIME_DIR is used as given; the fallback is <temp>/riffbox-<uid>.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  const std::string folder = platform::JoinPath(platform::TempFolder(), "riffbox-" + std::to_string(::geteuid()));
  ::mkdir(folder.c_str(), 0700);
  // A failed mkdir is not checked; the lstat test below decides. Any group or other permission bit
  // rejects the folder, and an empty result means there is no usable folder.
  struct stat info{};
  // Someone else's folder, or one others may write in, is not ours to use.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 0077) != 0) {
    return "";
  }
  return folder;
}

SingleInstance::SingleInstance(std::string runtimeFolder) : folder_(std::move(runtimeFolder)) {}

SingleInstance::~SingleInstance() {
  StopListening();
  // Listening stops before the lock goes, so the socket file is unlinked while no other start can
  // hold the folder's lock.
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

std::string SingleInstance::SocketPath() const {
  return platform::JoinPath(folder_, std::string(kInstanceName) + ".sock");
}

bool SingleInstance::Acquire(std::string* error) {
  const std::string path = platform::JoinPath(folder_, std::string(kInstanceName) + ".lock");
  lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    if (error) *error = "cannot open the instance lock " + path + ": " + std::strerror(errno);
    return false;
  }
  // Another holder makes this return false without touching *error; the lock lasts until lockFd_
  // is closed.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  return true;
}

bool SingleInstance::Listen(FindWindow find, DeliverMessage deliver, std::string* error) {
  // Stored before the listener thread starts; both callbacks run on that thread.
  find_ = std::move(find);
  deliver_ = std::move(deliver);
  const std::string path = SocketPath();
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    if (error) *error = "the socket path is too long: " + path;
    return false;
  }
  // We hold the lock, so a socket file left here belongs to a start that died.
  ::unlink(path.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
    if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
    StopListening();
    return false;
  }
  ::chmod(path.c_str(), 0600);
  listener_ = std::thread([this] { ListenLoop(); });
  return true;
}

void SingleInstance::StopListening() {
  // The byte on the wake pipe ends ListenLoop's poll so that join can return.
  if (listener_.joinable()) {
    const char wake = 'q';
    (void)!::write(wakePipe_[1], &wake, 1);
    listener_.join();
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(SocketPath().c_str());
  }
  // Each descriptor is reset to -1, so a later call has nothing more to close.
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SingleInstance::ListenLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    // Waits with no time-out; a wake byte or a poll error ends the loop.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are served one at a time, so a slow client holds the others up for as long as
    // the line time-outs allow.
    if (PeerIsThisUser(connection)) Serve(connection);
    ::close(connection);
  }
}

void SingleInstance::Serve(int connection) {
  const auto find = ReadLine(connection);
  if (!find || !find->starts_with("FIND ")) return;
  // Only a matching title continues; "NO" ends the exchange.
  const bool found = find_ && find_(find->substr(5));
  if (!WriteLine(connection, found ? "OK" : "NO") || !found) return;
  const auto message = ReadLine(connection);
  if (!message || !message->starts_with("MSG ")) return;
  const auto number = platform::ParseDecimal(std::string_view(*message).substr(4));
  // Accepts 0 to 4294967295, the uint32_t range.
  if (!number || *number < 0 || *number > 0xFFFFFFFF) return;
  if (deliver_) deliver_(static_cast<uint32_t>(*number));
  (void)WriteLine(connection, "DONE");
}

SingleInstance::Handover SingleInstance::HandOver(const std::string& runtimeFolder, const std::string& title,
                                                  uint32_t message, const std::function<void()>& beforeMessage) {
  const std::string path = platform::JoinPath(runtimeFolder, std::string(kInstanceName) + ".sock");
  // Up to 10 attempts 100 ms apart, so about 0.9 s of waiting; an answer of "NO" is retried like a
  // failed connection.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    bool delivered = false;
    if (WriteLine(fd, "FIND " + title)) {
      const auto answer = ReadLine(fd);
      if (answer == "OK") {
        // Runs only after the listener has accepted the title and before the message is sent.
        if (beforeMessage) beforeMessage();
        delivered = WriteLine(fd, "MSG " + std::to_string(message)) && ReadLine(fd) == "DONE";
      }
    }
    ::close(fd);
    if (delivered) return Handover::kDelivered;
  }
  return Handover::kNotFound;
}

}  // namespace host
