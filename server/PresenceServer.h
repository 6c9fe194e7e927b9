// The presence server: one TCP connection per running program.
//
// Packet, both directions:
//   offset 0  u32 little-endian length L (kind byte + text + terminating 0)
//   offset 4  kind byte
//   offset 5  text (L - 2 bytes, CP949), then one 0 byte
// From the program: "d" login, text = user id + character 7 + credential,
// where the credential is the MD5 hex of the password (checked against the
// stored hash) or the socket token of a launcher login. The user must also
// have a live program session. Answers: "f" accepted, "e" refused; then "z"
// with the number of users online goes to everyone. A second login of the
// same user elsewhere sends "h" (log out) to the earlier connection. User id
// "0" with an empty credential is a log-out (answered with "z"). Notices (kind 0) go to every
// logged-in connection. Packets may be split across reads; a length over
// 4096 or under 2 ends the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/ServiceLog.h"

namespace server {

class PresenceServer {
 public:
  PresenceServer(AccountStore& store, const AccountPolicy& policy, ServiceClock clock, ServiceLog& log);
  ~PresenceServer();
  PresenceServer(const PresenceServer&) = delete;
  PresenceServer& operator=(const PresenceServer&) = delete;

  // Listens on the address and port (0: any free one) and starts accepting.
  bool Start(const std::string& address, int port, std::string& error);
  void Stop();
  int port() const { return port_; }

  // Sends a notice (kind 0) to every logged-in connection.
  void Notify(const std::string& text);
  // A notice every accepted login hears after "f" ("" for none). Set before Start.
  void SetLoginNotice(std::string text) { loginNotice_ = std::move(text); }
  size_t UsersOnline();

  static std::string Packet(char kind, std::string_view text);

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> connection);
  void HandleLogin(const std::shared_ptr<Connection>& connection, const std::string& text);
  bool CheckCredential(const std::string& userId, const std::string& credential, int64_t& userSeq);
  void BroadcastCount();
  void Forget(const std::shared_ptr<Connection>& connection);
  void ReapFinished();

  AccountStore& store_;
  const AccountPolicy& policy_;
  ServiceClock clock_;
  ServiceLog& log_;
  std::string loginNotice_;
  int listenFd_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  // Every open connection; each has a reading thread of its own, joined
  // when the accept loop finds it finished, or at Stop.
  std::vector<std::shared_ptr<Connection>> connections_;
  // user_seq -> the connection that holds that user's login.
  std::map<int64_t, std::shared_ptr<Connection>> online_;
};

}  // namespace server
