/*
 * Checks the presence wire format and the CSockThread link that speaks it. The encoder and
 * PresencePacketReader are tested on their own, with the stream split at every piece size and with
 * a foreign reply that marks the reader broken. SockThreadTest then runs links against a
 * PresencePeer, recording each packet's kind and text from the link's thread under a mutex. The
 * tests cover announcing logins and waiting for the answer, packets that are merged or split
 * across reads, the log-out order, reconnect delays, and a link that has no usable target.
 */
#include "services/CSockThread.h"

#include <gtest/gtest.h>

#include <mutex>

#include "PresencePeer.h"
#include "RawServer.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using testing_support::PresencePeer;

TEST(PresencePacket, WireFormAndReassembly) {
  // Length counts kind, text and the terminating zero; the text is CP949.
  const std::string login = EncodePresenceLogin("김", "ab");
  EXPECT_EQ(login, std::string("\x07\x00\x00\x00" "d" "\xB1\xE8\x07" "ab" "\x00", 11));

  // Two packets and a third cut in two, fed in pieces of every size.
  const std::string stream = EncodePresencePacket('e', "") + EncodePresencePacket('z', "1234") +
                             EncodePresencePacket('\0', "점검 안내");
  // Every piece size from 1 byte to the whole stream, so each packet is cut at every possible
  // point.
  for (size_t piece = 1; piece <= stream.size(); ++piece) {
    PresencePacketReader reader;
    std::vector<PresencePacket> packets;
    for (size_t at = 0; at < stream.size(); at += piece) {
      reader.Append(std::string_view(stream).substr(at, piece));
      while (auto packet = reader.Next()) packets.push_back(*packet);
    }
    ASSERT_EQ(packets.size(), 3u) << piece;
    EXPECT_EQ(packets[0].kind, 'e');
    EXPECT_EQ(packets[1].kind, 'z');
    EXPECT_EQ(packets[1].text, "1234");
    EXPECT_EQ(packets[2].kind, '\0');
    EXPECT_EQ(packets[2].text, "점검 안내");
    EXPECT_FALSE(reader.Broken());
  }

  PresencePacketReader garbage;
  garbage.Append("HTTP/1.1 400 Bad Request\r\n");
  // A foreign reply gives no packet, and the reader stays broken.
  EXPECT_FALSE(garbage.Next());
  EXPECT_TRUE(garbage.Broken());
}

class SockThreadTest : public ::testing::Test {
 protected:
  CSockThread::Options Options(int port) {
    CSockThread::Options options;
    options.target = [port] { return ServiceEndpoint{"127.0.0.1", port}; };
    options.onPacket = [this](const PresencePacket& packet) {
      std::lock_guard lock(mutex_);
      // A zero kind is stored as '0' because a literal such as "ez0" could not hold a zero byte in
      // the middle.
      kinds_ += packet.kind == '\0' ? '0' : packet.kind;
      texts_.push_back(packet.text);
    };
    options.loginWait = 3000ms;
    return options;
  }
  std::string Kinds() {
    std::lock_guard lock(mutex_);
    return kinds_;
  }
  bool WaitForKinds(const std::string& kinds) {
    // Polls up to about 3 s for the exact sequence of kinds.
    for (int i = 0; i < 300 && Kinds() != kinds; ++i) std::this_thread::sleep_for(10ms);
    return Kinds() == kinds;
  }

  PresencePeer peer_;
  std::mutex mutex_;
  std::string kinds_;
  std::vector<std::string> texts_;
};

TEST_F(SockThreadTest, AnnouncesTheLoginAndWaitsForTheAnswer) {
  CSockThread link(Options(peer_.port()));
  // Without waiting, the login is only stored, and it is sent once the link connects.
  link.HandOverLogin("early", "hash0", false);  // stored before the link runs
  ASSERT_TRUE(link.Start());
  const std::string first = EncodePresenceLogin("early", "hash0");
  ASSERT_TRUE(peer_.WaitFor(1, first.size(), 3s));
  EXPECT_EQ(peer_.Received(0), first);

  // The answer arrives while the caller waits.
  std::thread answer([this] {
    // The answer is sent only after the peer has the second login, so the waiting HandOverLogin
    // counts it as its own.
    const std::string second = EncodePresenceLogin("early", "hash0") + EncodePresenceLogin("user1", "0123abcd");
    peer_.WaitFor(1, second.size(), 3s);
    peer_.Send(EncodePresencePacket('f', ""));
  });
  EXPECT_TRUE(link.HandOverLogin("user1", "0123abcd", true));
  answer.join();

  std::thread refuse([this] {
    // "user2" has the same length as "user1", so twice user1's login size matches the bytes of
    // both waited logins.
    peer_.WaitFor(1, EncodePresenceLogin("early", "hash0").size() + 2 * EncodePresenceLogin("user1", "0123abcd").size(),
                  3s);
    peer_.Send(EncodePresencePacket('e', ""));
  });
  EXPECT_FALSE(link.HandOverLogin("user2", "0123abcd", true));
  refuse.join();
  // Neither answer made the link reconnect.
  EXPECT_EQ(peer_.Connections(), 1u);
}

TEST_F(SockThreadTest, HandlesEveryPacketOfOneReadAndPacketsSplitAcrossReads) {
  CSockThread link(Options(peer_.port()));
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(peer_.WaitFor(1, 1, 3s));
  const std::string notice = EncodePresencePacket('\0', "서버 점검");
  // The notice is cut after 6 bytes, so only 'e' and 'z' can be complete after this read.
  peer_.Send(EncodePresencePacket('e', "") + EncodePresencePacket('z', "17") + notice.substr(0, 6));
  ASSERT_TRUE(WaitForKinds("ez"));
  // The pause keeps the rest of the notice in a separate read.
  std::this_thread::sleep_for(50ms);
  peer_.Send(notice.substr(6));
  ASSERT_TRUE(WaitForKinds("ez0"));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(texts_[1], "17");
  EXPECT_EQ(texts_[2], "서버 점검");
}

TEST_F(SockThreadTest, LogOutOrderAnnouncesUserZeroAndReconnectsAtOnce) {
  CSockThread link(Options(peer_.port()));
  link.HandOverLogin("user1", "hash", false);
  ASSERT_TRUE(link.Start());
  const std::string login = EncodePresenceLogin("user1", "hash");
  ASSERT_TRUE(peer_.WaitFor(1, login.size(), 3s));
  peer_.Send(EncodePresencePacket('h', ""));
  ASSERT_TRUE(peer_.WaitFor(2, 1, 3s));
  // On 'h', the link announces user "0" with an empty hash on the old connection and then connects
  // again.
  EXPECT_EQ(peer_.Received(0), login + EncodePresenceLogin("0", ""));
  EXPECT_EQ(link.ConnectionCount(), 2);
}

TEST_F(SockThreadTest, ReconnectsFiveSecondsAfterThePeerClosesAndAfterGarbage) {
  CSockThread link(Options(peer_.port()));
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(peer_.WaitFor(1, 1, 3s));
  const auto closed = std::chrono::steady_clock::now();
  peer_.CloseConnection();
  ASSERT_TRUE(peer_.WaitFor(2, 1, 8s));
  const auto waited = peer_.AcceptedAt(1) - closed;
  // The default delay is expected to be about 5 s, which the test accepts as 4.8 to 6.5 s.
  EXPECT_GE(waited, 4800ms);
  EXPECT_LE(waited, 6500ms);

  // A peer that speaks something else is dropped and called again.
  CSockThread::Options options = Options(peer_.port());
  // A short delay, so the reconnect after the garbage reply shows up within the 3 s wait.
  options.reconnectDelay = 200ms;
  CSockThread quick(options);
  ASSERT_TRUE(quick.Start());
  ASSERT_TRUE(peer_.WaitFor(3, 1, 3s));
  peer_.Send("HTTP/1.1 400 Bad Request\r\n\r\n");
  EXPECT_TRUE(peer_.WaitFor(4, 1, 3s));
}

TEST_F(SockThreadTest, WithoutATargetTheLinkStaysIdleButAnswers) {
  // An empty host and a zero port are both treated as no target.
  for (const ServiceEndpoint& target : {ServiceEndpoint{"", 24220}, ServiceEndpoint{"127.0.0.1", 0}}) {
    CSockThread::Options options;
    options.target = [target] { return target; };
    options.loginWait = 200ms;
    CSockThread link(options);
    ASSERT_TRUE(link.Start());
    EXPECT_TRUE(link.PostThreadMessage(CSockThread::kReconnect));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.HandOverLogin("user", "hash", true));
    // With no connection, the waited login fails within its 200 ms wait, well under 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(link.Connected());
    link.Stop();
    EXPECT_FALSE(link.IsRunning());
  }
  // Nothing listening: the link keeps trying and still ends on request.
  CSockThread::Options options;
  const int closed = testing_support::ClosedPort();
  options.target = [closed] { return ServiceEndpoint{"127.0.0.1", closed}; };
  CSockThread link(options);
  ASSERT_TRUE(link.Start());
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(link.Connected());
  // Stop must end the link while it is still retrying the closed port.
  link.Stop();
}

}  // namespace
}  // namespace services
