/*
 * Keeps one TCP connection to a presence server on a thread of its own, polling a wake eventfd and
 * a non-blocking socket. Other threads queue message codes under mutex_ and bump the eventfd; the
 * thread drains them in order, connects, sends login packets, reads and reassembles packets, and
 * sets reconnectAt_ after failures. Socket state is touched only on that thread. The message
 * queue, the credentials and loginDone_ are shared under mutex_, and HandOverLogin waits on
 * loginDoneChanged_ until a login answer or the end of the thread signals it.
 */
#include "services/CSockThread.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace services {
namespace {

constexpr size_t kReadPiece = 4096;

}  // namespace

// The eventfd is made once per object and reused across Start calls; if it fails, Start refuses to
// run.
CSockThread::CSockThread(Options options) : options_(std::move(options)) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CSockThread::~CSockThread() {
  Stop();
  if (wakeFd_ >= 0) close(wakeFd_);
}

// A thread that ended on its own is joined before a new one starts. Stale messages are dropped and
// closing_ is reset so that BeginConnect works again.
bool CSockThread::Start() {
  if (running_) return true;
  if (wakeFd_ < 0) return false;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }
  closing_ = false;
  running_ = true;
  thread_ = std::thread([this] { ThreadMain(); });
  return true;
}

bool CSockThread::IsRunning() const { return running_; }

// Messages are refused while the thread is not running, so they are not left queued with no
// reader.
bool CSockThread::PostThreadMessage(uint32_t message) {
  if (!running_) return false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(message);
  }
  Wake();
  return true;
}

// Each wake adds 1 to the eventfd counter. Several wakes before a poll read as one event, and each
// wake drains the whole queue.
void CSockThread::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof(one));
}

// Joining from the link's own thread would throw, so that case returns; a thread that was never
// started or is already joined is skipped too.
void CSockThread::Stop() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) return;
  PostThreadMessage(kEnd);
  thread_.join();
}

// With wait set, loginDone_ is cleared under the same lock as the credentials, so an earlier
// answer cannot end this wait. If the thread is not running, the last known answer returns at
// once. The wait ends at an answer, at thread end or after loginWait; the result is loginAccepted_
// at that moment.
bool CSockThread::HandOverLogin(const std::string& userId, const std::string& passwordHash, bool wait) {
  {
    std::lock_guard lock(mutex_);
    userId_ = userId;
    passwordHash_ = passwordHash;
    if (wait) loginDone_ = false;
  }
  if (!PostThreadMessage(kSendLogin)) return loginAccepted_;
  if (wait) {
    std::unique_lock lock(mutex_);
    loginDoneChanged_.wait_for(lock, options_.loginWait, [this] { return loginDone_; });
  }
  return loginAccepted_;
}

void CSockThread::ThreadMain() {
  BeginConnect();
  bool ending = false;
  while (!ending) {
    // With no reconnect pending, poll blocks until a wake or a socket event. Otherwise it waits
    // until the reconnect time, e.g. 1200 ms left gives a 1200 ms timeout and an overdue time
    // gives 0.
    int timeoutMs = -1;
    if (reconnectAt_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*reconnectAt_ - Clock::now());
      timeoutMs = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socket_, 0, 0}};
    // POLLOUT is asked for only while connecting, to learn the result, or while unsent bytes wait,
    // so an idle connected socket does not spin the loop.
    if (socket_ >= 0) fds[1].events = connecting_ || !outgoing_.empty() ? (POLLIN | POLLOUT) : POLLIN;
    // Messages may close or replace socket_, so the socket's events are used only if it is still
    // the one that was polled.
    const int polledSocket = socket_;
    const int ready = poll(fds, socket_ >= 0 ? 2 : 1, timeoutMs);
    // EINTR just loops again; any other poll error ends the thread.
    if (ready < 0 && errno != EINTR) break;

    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t drained = read(wakeFd_, &count, sizeof(count));
      std::deque<uint32_t> messages;
      {
        std::lock_guard lock(mutex_);
        // Swapping under the lock lets messages run without mutex_ held, so posters are not
        // blocked meanwhile.
        messages.swap(queue_);
      }
      for (const uint32_t message : messages) {
        if (!HandleMessage(message)) {
          ending = true;
          break;
        }
      }
      if (ending) break;
    }
    if (ready > 0 && polledSocket >= 0 && polledSocket == socket_ && fds[1].revents != 0) {
      // While a connect is pending, any event means its result is ready.
      if (connecting_) {
        FinishConnect();
      } else {
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadIncoming();
        // Reading may close the socket, hence the check again before flushing.
        if (socket_ >= 0 && connected_ && (fds[1].revents & POLLOUT)) FlushOutgoing();
      }
    }
    if (reconnectAt_ && Clock::now() >= *reconnectAt_) {
      reconnectAt_.reset();
      BeginConnect();
    }
  }
  // closing_ keeps BeginConnect and ScheduleReconnect from reviving the link during teardown;
  // running_ false makes PostThreadMessage refuse new messages.
  closing_ = true;
  CloseSocket();
  reconnectAt_.reset();
  running_ = false;
  SignalLoginDone();  // no login wait outlives the link
}

// Returns false only for kEnd; unknown codes are ignored.
bool CSockThread::HandleMessage(uint32_t message) {
  switch (message) {
    case kSendLogin: SendLogin(); break;
    // Credentials are kept only until an answer, then cleared before the waiters are woken.
    case kLoginDone: {
      {
        std::lock_guard lock(mutex_);
        userId_.clear();
        passwordHash_.clear();
      }
      SignalLoginDone();
      break;
    }
    // The logout packet is sent only as far as the socket takes it at once, because BeginConnect
    // then closes the socket and connects again.
    case kLogOutAndReconnect:
      if (connected_) {
        outgoing_.clear();
        SendBytes(EncodePresenceLogin("0", ""));
        if (socket_ >= 0) shutdown(socket_, SHUT_WR);
      }
      BeginConnect();
      break;
    case kReconnect: BeginConnect(); break;
    case kEnd: return false;
    default: break;
  }
  return true;
}

// An empty host or port 0 leaves the link unconnected with no retry. Only the first address from
// getaddrinfo is tried; a failed lookup or a failed immediate connect schedules a retry.
void CSockThread::BeginConnect() {
  CloseSocket();
  reconnectAt_.reset();
  if (closing_) return;
  const ServiceEndpoint target = options_.target ? options_.target() : ServiceEndpoint{};
  if (target.host.empty() || target.port == 0) return;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0 || !found) {
    ScheduleReconnect();
    return;
  }
  socket_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int result = socket_ >= 0 ? connect(socket_, found->ai_addr, found->ai_addrlen) : -1;
  // errno is saved before freeaddrinfo can change it.
  const int error = errno;
  freeaddrinfo(found);
  // A connect that completes at once is finished here; EINPROGRESS waits for the socket event in
  // ThreadMain.
  if (result == 0) {
    connecting_ = true;
    FinishConnect();
  } else if (socket_ >= 0 && error == EINPROGRESS) {
    connecting_ = true;
  } else {
    CloseSocket();
    ScheduleReconnect();
  }
}

// SO_ERROR holds the outcome of the non-blocking connect. On success the connection is counted and
// a login is sent with whatever credentials are stored.
void CSockThread::FinishConnect() {
  connecting_ = false;
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    CloseSocket();
    ScheduleReconnect();
    return;
  }
  connected_ = true;
  ++connections_;
  SendLogin();
}

// Unsent bytes and the reader are reset, so a new connection never starts in the middle of a
// packet.
void CSockThread::CloseSocket() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  connecting_ = false;
  connected_ = false;
  outgoing_.clear();
  reader_.Reset();
}

// With the default 5000 ms delay, a failure retries 5 s later; once closing, no retry is set.
void CSockThread::ScheduleReconnect() {
  if (!closing_) reconnectAt_ = Clock::now() + options_.reconnectDelay;
}

void CSockThread::SendLogin() {
  if (!connected_ || closing_) return;
  std::string packet;
  {
    std::lock_guard lock(mutex_);
    packet = EncodePresenceLogin(userId_, passwordHash_);
  }
  SendBytes(packet);
}

void CSockThread::SendBytes(const std::string& bytes) {
  outgoing_ += bytes;
  FlushOutgoing();
}

// Sends until the buffer empties or the socket would block; a partial send keeps the rest, e.g.
// 100 bytes with 60 sent leaves 40 for the next POLLOUT. MSG_NOSIGNAL turns a broken pipe into an
// error return instead of SIGPIPE. A zero send or any other error closes the socket and retries.
void CSockThread::FlushOutgoing() {
  while (!outgoing_.empty() && socket_ >= 0) {
    const ssize_t sent = send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      outgoing_.erase(0, static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;  // rest on POLLOUT
    CloseSocket();
    ScheduleReconnect();
    return;
  }
}

void CSockThread::ReadIncoming() {
  char buffer[kReadPiece];
  // One recv of up to kReadPiece bytes per poll event; 0 means the peer closed.
  const ssize_t received = recv(socket_, buffer, sizeof(buffer), 0);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (received <= 0) {  // closed by the peer, or broken
    CloseSocket();
    ScheduleReconnect();
    return;
  }
  reader_.Append(std::string_view(buffer, static_cast<size_t>(received)));
  // Packets are handled only while socket_ is still the one they arrived on; a close also resets
  // the reader, so no leftover bytes are processed.
  const int socket = socket_;
  while (socket_ == socket) {
    std::optional<PresencePacket> packet = reader_.Next();
    if (!packet) break;
    HandlePacket(*packet);
  }
  if (socket_ == socket && reader_.Broken()) {  // not this link's packets
    CloseSocket();
    ScheduleReconnect();
  }
}

// loginAccepted_ is set before the signal, so a waiting HandOverLogin reads the new answer. A
// failed login is signalled through the queue and an accepted one at once. A logout request is
// posted, so it runs after the current read. onPacket sees every packet after this handling.
void CSockThread::HandlePacket(const PresencePacket& packet) {
  switch (packet.kind) {
    case kPresenceLoginFailed:
      loginAccepted_ = false;
      PostThreadMessage(kLoginDone);
      break;
    case kPresenceLoginAccepted:
      loginAccepted_ = true;
      HandleMessage(kLoginDone);
      break;
    case kPresenceLogOut: PostThreadMessage(kLogOutAndReconnect); break;
    default: break;
  }
  if (options_.onPacket) options_.onPacket(packet);
}

void CSockThread::SignalLoginDone() {
  {
    std::lock_guard lock(mutex_);
    loginDone_ = true;
  }
  // notify_all runs after the lock is released and wakes every waiting HandOverLogin.
  loginDoneChanged_.notify_all();
}

}  // namespace services
