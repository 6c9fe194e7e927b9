/*
 * Runs a TCP server in which each accepted socket gets its own reading thread, while the accept
 * loop polls once a second so it can notice Stop and join threads whose Serve has finished. Serve
 * rebuilds length-prefixed packets from the byte stream and hands each login packet to
 * HandleLogin, which checks the credential against the account store and records the connection in
 * online_ under its user_seq, displacing any earlier holder. connections_, online_ and every
 * Connection's userSeq are shared between threads under mutex_. Broadcast targets are copied out
 * under that lock and written to after it is released.
 */
#include "server/PresenceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/Text.h"
#include "server/PasswordHash.h"

namespace server {

namespace {

// Caps the length field, so one buffered packet is at most 4 + 4096 bytes before it is consumed.
constexpr uint32_t kMaxPacket = 4096;
// Beyond this many open sockets, a newly accepted socket is closed at once.
constexpr size_t kMaxConnections = 4096;

// Numeric peer address for log lines; for a family other than IPv4 or IPv6 the buffer stays zeroed
// and the result is empty.
std::string PeerAddress(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

// One accepted socket, shared through shared_ptr by its serving thread, connections_ and, while
// logged in, online_.
struct PresenceServer::Connection {
  int fd = -1;
  std::string peer;
  // Send runs on the connection's own thread and on any thread that broadcasts; the mutex keeps
  // two packets from interleaving on the socket.
  std::mutex writeMutex;
  // Zero means the connection holds no login.
  int64_t userSeq = 0;  // guarded by the server's mutex
  std::thread thread;
  // Set last by Serve, so ReapFinished joins only threads that are about to return.
  std::atomic<bool> finished{false};

  // Loops because send may take fewer bytes than offered; on an error or a zero return the rest is
  // dropped silently, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  void Send(const std::string& packet) {
    std::lock_guard lock(writeMutex);
    size_t sent = 0;
    while (sent < packet.size()) {
      const ssize_t n = ::send(fd, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
};

// The length counts the kind byte, the text and the closing zero: kind 'z' with text "12" gives
// length 4, so the packet is 04 00 00 00 'z' '1' '2' 00, eight bytes in all.
std::string PresenceServer::Packet(char kind, std::string_view text) {
  const auto length = static_cast<uint32_t>(text.size() + 2);
  std::string packet(4, '\0');
  for (int i = 0; i < 4; ++i) packet[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
  packet += kind;
  packet += text;
  packet += '\0';
  return packet;
}

PresenceServer::PresenceServer(AccountStore& store, const AccountPolicy& policy, ServiceClock clock, ServiceLog& log)
    : store_(store), policy_(policy), clock_(std::move(clock)), log_(log) {}

PresenceServer::~PresenceServer() { Stop(); }

// Binds IPv4 only; with port 0 the kernel picks a port, which getsockname then reads back into
// port_.
bool PresenceServer::Start(const std::string& address, int port, std::string& error) {
  sockaddr_in bindAddress{};
  bindAddress.sin_family = AF_INET;
  bindAddress.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &bindAddress.sin_addr) != 1) {
    error = "presence server: not an IPv4 address: " + address;
    return false;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&bindAddress), sizeof bindAddress) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0) {
    error = "presence server: port " + std::to_string(port) + " on " + address + " unusable: " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  socklen_t length = sizeof bindAddress;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bindAddress), &length);
  port_ = ntohs(bindAddress.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void PresenceServer::Stop() {
  // The exchange makes a second call, such as the destructor's after an explicit Stop, do nothing.
  if (stopping_.exchange(true)) return;
  // Shutting the listening socket down wakes the accept loop, which is joined before connections_
  // is taken, so no connection can be added afterwards.
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
    online_.clear();
  }
  // Shutting each socket down makes its blocked recv return, so every Serve thread ends and can be
  // joined; descriptors are closed only after the join, so a thread never reads a reused
  // descriptor.
  for (const auto& connection : connections) ::shutdown(connection->fd, SHUT_RDWR);
  for (const auto& connection : connections) {
    if (connection->thread.joinable()) connection->thread.join();
    ::close(connection->fd);
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

// Finished connections are unlinked under the lock but joined and closed outside it, since a
// finishing Serve may still be leaving Forget.
void PresenceServer::ReapFinished() {
  std::vector<std::shared_ptr<Connection>> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->finished) {
        done.push_back(*it);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& connection : done) {
    connection->thread.join();
    ::close(connection->fd);
  }
}

void PresenceServer::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // A timeout or a poll error still reaps, so finished threads are joined even when no client
    // arrives.
    if (::poll(&waiting, 1, 1000) <= 0) {
      ReapFinished();
      continue;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) break;
      continue;
    }
    ReapFinished();
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->peer = PeerAddress(address);
    // The lock stays held from the check through the insertion; stopping_ is checked again under
    // it so a socket accepted while Stop begins is closed rather than served.
    std::lock_guard lock(mutex_);
    if (stopping_ || connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    connections_.push_back(connection);
    connection->thread = std::thread([this, connection] { Serve(connection); });
  }
}

// buffer keeps the bytes of a packet split across several recv calls; the inner loop consumes
// every complete packet before reading again.
void PresenceServer::Serve(std::shared_ptr<Connection> connection) {
  std::string buffer;
  char piece[4096];
  while (!stopping_) {
    const ssize_t n = ::recv(connection->fd, piece, sizeof piece, 0);
    if (n <= 0) break;
    buffer.append(piece, static_cast<size_t>(n));
    bool broken = false;
    while (buffer.size() >= 4) {
      uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(buffer[static_cast<size_t>(i)])) << (8 * i);
      // A zero length would leave no kind byte; either bound ends the connection.
      if (length < 1 || length > kMaxPacket) {
        broken = true;
        break;
      }
      // Incomplete packet: keep its bytes and wait for the next read.
      if (buffer.size() < 4 + length) break;
      const char kind = buffer[4];
      // The text is the length-1 bytes after the kind; with length 4 that is "12" plus its zero,
      // which is then stripped.
      std::string text = buffer.substr(5, length - 1);
      if (!text.empty() && text.back() == '\0') text.pop_back();
      buffer.erase(0, 4 + length);
      // Every other kind is consumed and ignored.
      if (kind == 'd') HandleLogin(connection, text);
    }
    if (broken) {
      log_.Write(LogLevel::Info, "presence: malformed packet from " + connection->peer);
      break;
    }
  }
  // The login is released before finished is set, so a reaped connection is never left in online_.
  Forget(connection);
  connection->finished = true;
}

// Passes only for an existing account that has a live session within sessionIdleSeconds of now and
// whose credential is either a live socket token or matches the stored password hash; userSeq is
// written only on success, and DatabaseError propagates to HandleLogin.
bool PresenceServer::CheckCredential(const std::string& userId, const std::string& credential, int64_t& userSeq) {
  const auto account = store_.FindAccountById(userId);
  if (!account) return false;
  const int64_t since = clock_() - policy_.sessionIdleSeconds;
  if (!store_.HasLiveSessionFrom(account->userSeq, "", since)) return false;
  if (!store_.HasLiveSocketToken(account->userSeq, credential, since) &&
      !VerifyPassword(account->passwordHash, credential)) {
    return false;
  }
  userSeq = account->userSeq;
  return true;
}

void PresenceServer::HandleLogin(const std::shared_ptr<Connection>& connection, const std::string& text) {
  const std::string utf8 = platform::Cp949ToUtf8(text);
  // Without character 7 the whole text is the user id and the credential is empty.
  const size_t separator = utf8.find('\x07');
  const std::string userId = utf8.substr(0, separator);
  const std::string credential = separator == std::string::npos ? std::string() : utf8.substr(separator + 1);
  // Log-out: the remaining users hear the lower count, then this link gets its own copy.
  if (userId == "0" && credential.empty()) {
    Forget(connection);
    BroadcastCount();
    // The logged-out link still hears the count once, as its acknowledgement.
    connection->Send(Packet('z', std::to_string(UsersOnline())));
    return;
  }
  int64_t userSeq = 0;
  bool accepted = false;
  try {
    accepted = CheckCredential(userId, credential, userSeq);
  } catch (const DatabaseError& e) {
    log_.Write(LogLevel::Error, std::string("presence: database unavailable: ") + e.what());
  }
  if (!accepted) {
    connection->Send(Packet('e', ""));
    return;
  }
  std::shared_ptr<Connection> earlier;
  {
    std::lock_guard lock(mutex_);
    // The same connection logging in as another user gives up its earlier entry.
    if (connection->userSeq != 0 && connection->userSeq != userSeq) online_.erase(connection->userSeq);
    auto& holder = online_[userSeq];
    if (holder && holder != connection) {
      earlier = holder;
      // Clearing the earlier holder's userSeq makes its later Forget leave the new holder's entry
      // alone.
      earlier->userSeq = 0;
    }
    holder = connection;
    connection->userSeq = userSeq;
  }
  // Sent after the lock is released; the final broadcast also reaches this connection.
  if (earlier) earlier->Send(Packet('h', ""));
  connection->Send(Packet('f', ""));
  if (!loginNotice_.empty()) connection->Send(Packet('\0', platform::Utf8ToCp949(loginNotice_)));
  BroadcastCount();
}

// Removes the entry only if this connection still holds it, so a displaced connection cannot evict
// the newer login.
void PresenceServer::Forget(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (connection->userSeq == 0) return;
  const auto it = online_.find(connection->userSeq);
  if (it != online_.end() && it->second == connection) online_.erase(it);
  connection->userSeq = 0;
}

size_t PresenceServer::UsersOnline() {
  std::lock_guard lock(mutex_);
  return online_.size();
}

// The count and the targets come from the same locked view, so every target hears a count that
// includes itself.
void PresenceServer::BroadcastCount() {
  std::vector<std::shared_ptr<Connection>> targets;
  size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = online_.size();
    for (const auto& [seq, connection] : online_) targets.push_back(connection);
  }
  const std::string packet = Packet('z', std::to_string(count));
  for (const auto& connection : targets) connection->Send(packet);
}

void PresenceServer::Notify(const std::string& text) {
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [seq, connection] : online_) targets.push_back(connection);
  }
  const std::string packet = Packet('\0', platform::Utf8ToCp949(text));
  for (const auto& connection : targets) connection->Send(packet);
}

}  // namespace server
