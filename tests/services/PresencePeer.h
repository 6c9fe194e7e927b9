// A presence server stand-in for the link's transport tests: accepts one
// connection at a time on loopback, keeps every byte it was sent per
// connection, and sends or closes on the test's command.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawServer.h"

namespace testing_support {

class PresencePeer {
 public:
  PresencePeer() {
    listener_ = ListenOnLoopback(4, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PresencePeer() {
    stop_ = true;
    thread_.join();
    CloseConnection();
    close(listener_);
  }

  int port() const { return port_; }

  // Waits until `count` connections were accepted and the last one has sent
  // at least `bytes` bytes.
  bool WaitFor(size_t count, size_t bytes, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count && received_[count - 1].size() >= bytes; });
  }
  std::string Received(size_t index) {
    std::lock_guard lock(mutex_);
    return index < received_.size() ? received_[index] : std::string();
  }
  size_t Connections() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  std::chrono::steady_clock::time_point AcceptedAt(size_t index) {
    std::lock_guard lock(mutex_);
    return accepted_.at(index);
  }
  void Send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    if (connection_ >= 0) (void)!send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void CloseConnection() {
    std::lock_guard lock(mutex_);
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
  }

 private:
  void Serve() {
    char buffer[4096];
    while (!stop_) {
      int current;
      {
        std::lock_guard lock(mutex_);
        current = connection_;
      }
      pollfd fds[2] = {{listener_, POLLIN, 0}, {current, POLLIN, 0}};
      if (poll(fds, current >= 0 ? 2 : 1, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int accepted = accept(listener_, nullptr, nullptr);
        if (accepted >= 0) {
          std::lock_guard lock(mutex_);
          if (connection_ >= 0) {
            // Whatever the old connection sent before the new one came is its own.
            ssize_t n;
            while ((n = recv(connection_, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
              received_.back().append(buffer, static_cast<size_t>(n));
            close(connection_);
          }
          connection_ = accepted;
          received_.emplace_back();
          accepted_.push_back(std::chrono::steady_clock::now());
          changed_.notify_all();
        }
        continue;
      }
      if (current >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = recv(current, buffer, sizeof(buffer), 0);
        std::lock_guard lock(mutex_);
        if (current != connection_) continue;
        if (n <= 0) {
          close(connection_);
          connection_ = -1;
        } else {
          received_.back().append(buffer, static_cast<size_t>(n));
        }
        changed_.notify_all();
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int connection_ = -1;
  std::vector<std::string> received_;
  std::vector<std::chrono::steady_clock::time_point> accepted_;
};

}  // namespace testing_support
