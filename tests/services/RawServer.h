// Loopback TCP peers that misbehave on purpose, or that keep the exact bytes
// of what they were sent (no HTTP library parsing in between).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Text.h"

namespace testing_support {

// A socket listening on a free loopback port; the port goes to `port`.
inline int ListenOnLoopback(int backlog, int* port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  listen(listener, backlog);
  return listener;
}

// Accepts connections, reads the request (head, and the body when
// `readBody`), answers with a fixed byte string (possibly nothing, possibly a
// lie about Content-Length), then holds the connection open for `holdMs`.
class RawServer {
 public:
  RawServer(std::string answer, int holdMs, bool readBody = false)
      : answer_(std::move(answer)), holdMs_(holdMs), readBody_(readBody) {
    listener_ = ListenOnLoopback(8, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // Head and body of the last request read.
  std::string lastHead() const {
    std::lock_guard lock(mutex_);
    return head_;
  }
  std::string lastBody() const {
    std::lock_guard lock(mutex_);
    return body_;
  }

 private:
  void ReadRequest(int connection) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    while (true) {
      pollfd p{connection, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        headEnd += 4;
        const std::string lower = platform::ToLowerAscii(data.substr(0, headEnd));
        const size_t at = lower.find("content-length:");
        wanted = at == std::string::npos ? 0 : static_cast<size_t>(platform::ParseLeadingInt(lower.substr(at + 15)));
        if (!readBody_) break;
      }
      if (headEnd != std::string::npos && data.size() >= headEnd + wanted) break;
    }
    std::lock_guard lock(mutex_);
    head_ = data.substr(0, std::min(headEnd, data.size()));
    body_ = headEnd == std::string::npos ? std::string() : data.substr(headEnd);
  }

  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      ReadRequest(connection);
      if (!answer_.empty()) (void)!send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      for (int waited = 0; waited < holdMs_ && !stop_; waited += 20) usleep(20000);
      close(connection);
    }
  }

  std::string answer_;
  int holdMs_;
  bool readBody_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string head_, body_;
};

// Answers every request with `head` and then sends filler bytes without
// end, until the client hangs up (or 30 s pass).
class EndlessServer {
 public:
  explicit EndlessServer(std::string head) : head_(std::move(head)) {
    listener_ = ListenOnLoopback(8, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~EndlessServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // Bytes of filler sent over all connections.
  size_t sent() const { return sent_.load(); }

 private:
  void Serve() {
    const std::string filler(65536, 'x');
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      char buffer[4096];
      pollfd in{connection, POLLIN, 0};
      if (poll(&in, 1, 2000) > 0) (void)!recv(connection, buffer, sizeof(buffer), 0);
      (void)!send(connection, head_.data(), head_.size(), MSG_NOSIGNAL);
      for (int rounds = 0; !stop_ && rounds < 30000; ++rounds) {
        pollfd out{connection, POLLOUT, 0};
        if (poll(&out, 1, 1) <= 0) continue;
        const ssize_t n = send(connection, filler.data(), filler.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent_ += static_cast<size_t>(n);
      }
      close(connection);
    }
  }

  std::string head_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

inline std::string HttpAnswer(int status, const std::string& body) {
  return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A port on loopback that nothing listens on.
inline int ClosedPort() {
  int port = 0;
  close(ListenOnLoopback(1, &port));
  return port;
}

}  // namespace testing_support
