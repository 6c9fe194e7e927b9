// The socket link: one TCP connection to the presence server, kept by a
// thread of its own on a non-blocking socket. It announces the logged-in
// user ("d"), hears the login result ("f"/"e"), is told to log out when the
// same user logs in elsewhere ("h"), and hears user counts ("z") and
// notices (0). See PresencePacket.h for the wire form.
//
// Life: Start reads the target and connects (an empty host or port 0 leaves
// it unconnected, the thread still answers its messages); a failed connect
// or a connection the peer closed is retried every reconnect period (5 s)
// until the thread ends. Packets are reassembled across reads and an
// outgoing packet that the socket takes in part is finished on later writes.
//
// Threads: every socket call runs on the link's thread; others reach it by
// PostThreadMessage and HandOverLogin (credentials stored under a lock).
// Callbacks run on the link's thread and must only queue.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "services/LoginService.h"
#include "services/PresencePacket.h"
#include "services/ServiceContext.h"

namespace services {

class CSockThread : public PresenceLogin {
 public:
  // Thread messages.
  static constexpr uint32_t kSendLogin = 6024;
  static constexpr uint32_t kLoginDone = 6025;  // clear the credentials, signal the login wait
  static constexpr uint32_t kLogOutAndReconnect = 6026;
  static constexpr uint32_t kReconnect = 6027;
  static constexpr uint32_t kEnd = 2025;

  struct Options {
    // Read at start and on every reconnect.
    std::function<ServiceEndpoint()> target;
    // Every packet handled, after the link's own handling ("h": the user
    // was logged in elsewhere).
    std::function<void(const PresencePacket&)> onPacket;
    std::chrono::milliseconds reconnectDelay{5000};
    std::chrono::milliseconds loginWait{10000};
  };

  explicit CSockThread(Options options);
  ~CSockThread() override;
  CSockThread(const CSockThread&) = delete;
  CSockThread& operator=(const CSockThread&) = delete;

  bool Start();
  bool IsRunning() const;
  bool PostThreadMessage(uint32_t message);
  // Posts kEnd and waits for the thread.
  void Stop();

  // Stores the credentials; without wait sends them at once when connected,
  // with wait also waits (at most the login wait) for the server's answer.
  // The result is the last login answer: true only after an "f".
  bool HandOverLogin(const std::string& userId, const std::string& passwordHash, bool wait);

  // PresenceLogin
  void EnsureStarted() override { Start(); }
  void HandOverLoginNoWait(const std::string& userId, const std::string& passwordHash) override {
    HandOverLogin(userId, passwordHash, false);
  }

  bool Connected() const { return connected_; }
  bool LoginAccepted() const { return loginAccepted_; }
  // Connections made so far (for diagnostics and tests).
  int ConnectionCount() const { return connections_; }

 private:
  using Clock = std::chrono::steady_clock;

  void ThreadMain();
  bool HandleMessage(uint32_t message);  // false: end
  void BeginConnect();
  void FinishConnect();
  void CloseSocket();
  void ScheduleReconnect();
  void SendLogin();
  void SendBytes(const std::string& bytes);
  void FlushOutgoing();
  void ReadIncoming();
  void HandlePacket(const PresencePacket& packet);
  void SignalLoginDone();
  void Wake();

  Options options_;
  std::thread thread_;
  int wakeFd_ = -1;

  std::mutex mutex_;  // queue_, credentials, loginDone_
  std::deque<uint32_t> queue_;
  std::string userId_;
  std::string passwordHash_;
  bool loginDone_ = false;
  std::condition_variable loginDoneChanged_;

  // Link's thread only.
  int socket_ = -1;
  bool connecting_ = false;
  std::string outgoing_;
  PresencePacketReader reader_;
  std::optional<Clock::time_point> reconnectAt_;

  std::atomic<bool> running_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> loginAccepted_{false};
  std::atomic<int> connections_{0};
};

}  // namespace services
