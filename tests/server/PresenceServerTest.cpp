/*
 * Drives the presence server over raw loopback sockets: Link connects, sends bytes and cuts the
 * incoming stream into packets by their length header. The tests cover login by password and by
 * launcher token, the older link being told off when the same user logs in again, broadcast
 * notices, log-out, and a malformed header ending the connection.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AccountFixture.h"
#include "server/PresenceServer.h"

namespace server_testing {
namespace {

// One program's socket link, speaking the packet format by hand.
class Link {
 public:
  // The connect result is kept rather than asserted; tests check it through connected().
  explicit Link(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Link() { close(fd_); }
  bool connected() const { return connected_; }

  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
  // the test process.
  void SendRaw(const std::string& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  void Login(const std::string& userId, const std::string& credential) {
    // A login packet is kind 'd' with the user id and the credential joined by byte 7.
    SendRaw(server::PresenceServer::Packet('d', userId + '\x07' + credential));
  }

  // The next packet's kind and text; kind 'T' on time-out, 'X' when closed.
  std::pair<char, std::string> Next(int timeoutMs = 5000) {
    while (true) {
      if (buffer_.size() >= 4) {
        uint32_t length = 0;
        // The length is four bytes, least significant first: bytes 07 00 00 00 give 7.
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(buffer_[i])) << (8 * i);
        if (buffer_.size() >= 4 + length) {
          // The length counts the kind byte and one byte after the text, so a length of 7 leaves 5
          // bytes of text.
          std::pair<char, std::string> packet{buffer_[4], buffer_.substr(5, length - 2)};
          // Only this packet is removed; bytes of a following packet stay buffered for the next
          // call.
          buffer_.erase(0, 4 + length);
          return packet;
        }
      }
      pollfd waiting{fd_, POLLIN, 0};
      // Each wait restarts the time-out, so the limit holds per read, not for the whole packet.
      if (poll(&waiting, 1, timeoutMs) <= 0) return {'T', ""};
      char piece[512];
      const ssize_t n = recv(fd_, piece, sizeof piece, 0);
      // recv returns 0 when the server closed the link, and less than 0 on error.
      if (n <= 0) return {'X', ""};
      buffer_.append(piece, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

using PresenceServerTest = AccountTest;

// A service whose presence logins hear a notice with a Korean letter (CP949
// on the wire).
class NoticedPresenceTest : public AccountTest {
 protected:
  server::ServiceOptions Options() const override {
    auto options = AccountTest::Options();
    // The notice is given in UTF-8; the test below expects it re-encoded on the wire.
    options.presenceNotice = "welcome \xeb\x8b\xb5";
    return options;
  }
};

TEST_F(PresenceServerTest, LoginIsCheckedAndASecondLoginLogsTheFirstOut) {
  AddAccount("alice", "pw");
  AddAccount("bob", "pw");
  // Alice needs a program session before her presence login is accepted.
  LoggedInSession("alice", "pw");
  const int port = service().presencePort();
  ASSERT_GT(port, 0);

  Link first(port);
  ASSERT_TRUE(first.connected());
  first.Login("alice", services::Cmd5Capi("wrong"));
  EXPECT_EQ(first.Next().first, 'e');
  // bob has the right password but no program session.
  first.Login("bob", services::Cmd5Capi("pw"));
  EXPECT_EQ(first.Next().first, 'e');

  first.Login("alice", services::Cmd5Capi("pw"));
  // An empty 'f' packet accepts the login; a 'z' packet with "1" follows, and the log-out later
  // answers 'z' with "0".
  EXPECT_EQ(first.Next(), std::make_pair('f', std::string()));
  EXPECT_EQ(first.Next(), std::make_pair('z', std::string("1")));

  Link second(port);
  // The packet may arrive in pieces.
  const std::string packet = server::PresenceServer::Packet('d', "alice\x07" + services::Cmd5Capi("pw"));
  // Splitting after 3 bytes leaves even the length header incomplete, so the server has to wait
  // for more.
  second.SendRaw(packet.substr(0, 3));
  second.SendRaw(packet.substr(3));
  EXPECT_EQ(second.Next().first, 'f');
  EXPECT_EQ(second.Next(), std::make_pair('z', std::string("1")));
  // The same user logging in again sends the older link an 'h' packet, and only one user is
  // counted online.
  EXPECT_EQ(first.Next().first, 'h');
  EXPECT_EQ(service().presence().UsersOnline(), 1u);

  service().presence().Notify("maintenance at 5");
  // Notices arrive as packets of kind zero.
  EXPECT_EQ(second.Next(), std::make_pair('\0', std::string("maintenance at 5")));

  // Log-out packet.
  second.Login("0", "");
  EXPECT_EQ(second.Next(), std::make_pair('z', std::string("0")));
  EXPECT_EQ(service().presence().UsersOnline(), 0u);
}

TEST_F(NoticedPresenceTest, LauncherSocketTokenCountsAndBadPacketsEndTheConnection) {
  const int64_t seq = AddAccount("erin", "pw");
  const auto web = service().accounts().StartWebSession(seq, now_);
  const std::string session = StartSession();
  const std::string reply = Gateway("MODE=LAUNCHER_LOGIN&&WEB_SESSION_ID=" + web.id + "&APP_SESSION_ID=" + session +
                                    "&USER_NUM=" + std::to_string(seq) + "&USER_KEY=erin");
  // The socket token stored with the program session must appear in the launcher reply between
  // commas.
  const std::string token = service().accounts().FindAppSession(session)->socketToken;
  ASSERT_NE(reply.find("," + token + ","), std::string::npos);

  Link link(service().presencePort());
  link.Login("erin", token);
  EXPECT_EQ(link.Next().first, 'f');
  // The same notice arrives with the letter in CP949 bytes instead of the UTF-8 bytes set in
  // Options.
  EXPECT_EQ(link.Next(), std::make_pair('\0', std::string("welcome \xb4\xe4")));

  Link broken(service().presencePort());
  // The header declares 65535 bytes (ff ff 00 00, least significant first); the server closes the
  // link, which Next reports as 'X'.
  broken.SendRaw(std::string("\xff\xff\x00\x00", 4));
  EXPECT_EQ(broken.Next().first, 'X');
}

}  // namespace
}  // namespace server_testing
