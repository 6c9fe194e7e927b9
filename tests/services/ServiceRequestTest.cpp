/*
 * Tests ServiceRequest and its helpers against three kinds of peer. One is a real httplib server
 * on loopback. Others are RawServer and EndlessServer peers that refuse, stall, lie about length
 * or never stop sending. The last is a listener that only starts after the first connect attempt.
 * A RecordingReporter takes the place of the error display and request log, so each test checks
 * both the reply and what the user would have been told. The tests also look at the path, body and
 * headers sent, g_serviceRequestInFlight, and how long each failure takes.
 */
#include "services/ServiceRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "RawServer.h"
#include "platform/Crypto.h"

namespace services {
namespace {

using ::testing::HasSubstr;

// Collects what ServiceRequest reports instead of showing it: each ShowServiceError call with its
// code and state, and each request log line.
struct RecordingReporter : ServiceErrorReporter {
  struct Shown {
    std::string extra;
    int code;
    int state;
  };
  std::vector<Shown> shown;
  std::vector<std::string> logLines;
  void ShowServiceError(const std::string& extra, int code, int state) override {
    shown.push_back({extra, code, state});
  }
  void AppendRequestLog(const std::string& line) override { logLines.push_back(line); }
};

// A real message server on loopback that records what it was sent.
class MessageServerTest : public ::testing::Test {
 protected:
  // The handler records path, body, User-Agent and Content-Type, then answers by path. /missing
  // gets a 404 and /broken a 500 with a body. /warn gets an HTML warning text and /empty nothing
  // at all. Any other path gets a reply that starts with white space.
  void SetUp() override {
    server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      lastPath_ = request.path;
      lastBody_ = request.body;
      lastAgent_ = request.get_header_value("User-Agent");
      lastType_ = request.get_header_value("Content-Type");
      if (request.path == "/missing") {
        response.status = 404;
        return;
      }
      if (request.path == "/broken") {
        response.status = 500;
        response.set_content("oops", "text/plain");
        return;
      }
      if (request.path == "/warn") {
        response.set_content("x <b>Warning</b>: undefined index", "text/html");
        return;
      }
      if (request.path == "/empty") return;
      response.set_content(" \r\n\tSESSION-1234 세션", "text/plain; charset=utf-8");
    });
    // bind_to_any_port picks a free loopback port; the wait after starting the thread makes sure
    // the server runs before any request is sent.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The 3 s total timeout keeps a failing case from stalling the run.
    context_.messageServer = {"127.0.0.1", port_};
    context_.reporter = &reporter_;
    context_.totalTimeoutMs = 3000;
  }
  // stop() ends listen_after_bind so the thread can be joined; joining first would wait forever.
  void TearDown() override {
    server_.stop();
    thread_.join();
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  ServiceContext context_;
  RecordingReporter reporter_;
  std::string lastPath_, lastBody_, lastAgent_, lastType_;
};

// The object is everything before the first '?' and the body everything after it, later '?'
// included. A URL with a host in front of Gateway.php keeps only "Gateway.php" as its object.
TEST(ServiceUrl, SplitsAtTheFirstQuestionMarkAndAppliesTheGatewayRule) {
  struct Case {
    const char* url;
    const char* object;
    const char* body;
  } cases[] = {
      {"msg.example/Gateway.php?MODE=START&SITE=KOR", "Gateway.php", "MODE=START&SITE=KOR"},
      {"/msgs/appver.qln?ver=1?x", "/msgs/appver.qln", "ver=1?x"},
      {"/rbw/song.rbw", "/rbw/song.rbw", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SplitUrl split = SplitServiceUrl(c.url);
    EXPECT_EQ(split.object, c.object) << c.url;
    EXPECT_EQ(split.body, c.body) << c.url;
  }
}

// The URL names another host and the last argument gives one too, with false as its third field.
// The request still lands on context_.messageServer as POST /Gateway.php, with the query sent as a
// form body.
TEST_F(MessageServerTest, GatewayRequestGoesToTheConfiguredServerWithFormBody) {
  const std::string reply =
      ServiceRequest(context_, "elsewhere.example/Gateway.php?MODE=START&SITE=KOR", 10, {"10.9.9.9", 1, false});
  EXPECT_EQ(reply, "SESSION-1234 세션");  // leading white space stripped
  EXPECT_EQ(lastPath_, "/Gateway.php");
  EXPECT_EQ(lastBody_, "MODE=START&SITE=KOR");
  EXPECT_EQ(lastAgent_, "RIFFBOX MSG Module");
  EXPECT_EQ(lastType_, "application/x-www-form-urlencoded");
  EXPECT_EQ(g_serviceRequestInFlight.load(), 1);

  // siteArea "1" changes the User-Agent text. A URL without '?' posts an empty body.
  context_.siteArea = "1";
  ServiceRequest(context_, "/msgs/appver.qln", 10);
  EXPECT_EQ(lastAgent_, "RIFFBOX_ENG MSG Module");
  EXPECT_EQ(lastBody_, "");
  EXPECT_TRUE(reporter_.shown.empty());
}

// The configured server is a closed port, so the reply can only come from the given host, which is
// used because its third field is true.
TEST_F(MessageServerTest, GivenHostIsUsedWhenAsked) {
  context_.messageServer = {"127.0.0.1", testing_support::ClosedPort()};
  EXPECT_EQ(ServiceRequest(context_, "/x?a=1", 26, {"127.0.0.1", port_, true}), "SESSION-1234 세션");
  EXPECT_EQ(lastPath_, "/x");
}

// A non-200 status gives an empty reply and one ShowServiceError with code 1003, with the status
// as its state. It also writes one log line of URL, second argument, status and "0x0", for example
// "/broken 6 : 500 : 0x0".
TEST_F(MessageServerTest, StatusOtherThan200IsReportedAndLogged) {
  struct Case {
    const char* url;
    int status;
  } cases[] = {{"/missing?q=1", 404}, {"/broken", 500}};
  for (const Case& c : cases) {
    reporter_.shown.clear();
    reporter_.logLines.clear();
    EXPECT_EQ(ServiceRequest(context_, c.url, 6), "");
    ASSERT_EQ(reporter_.shown.size(), 1u) << c.url;
    EXPECT_EQ(reporter_.shown[0].code, 1003);
    EXPECT_EQ(reporter_.shown[0].state, c.status);
    ASSERT_EQ(reporter_.logLines.size(), 1u);
    EXPECT_EQ(reporter_.logLines[0], std::string(c.url) + " 6 : " + std::to_string(c.status) + " : 0x0\n");
  }
}

// A warning body and an empty body both give an empty string without a message.
// ServiceRequestBytes tells them apart: nullopt for the warning, an empty string for the empty
// body.
TEST_F(MessageServerTest, WarningAndEmptyBodiesGiveAnEmptyReplyWithoutMessage) {
  EXPECT_EQ(ServiceRequest(context_, "/warn", 10), "");
  EXPECT_EQ(ServiceRequest(context_, "/empty", 10), "");
  EXPECT_FALSE(ServiceRequestBytes(context_, "/warn", 10).has_value());
  EXPECT_EQ(ServiceRequestBytes(context_, "/empty", 10), std::string());
  EXPECT_TRUE(reporter_.shown.empty());
}

// There are three failures: a port nothing listens on, a server that reads and then stays silent
// for 10 s, and one that promises 100 bytes but sends ten. With a 1.5 s total timeout, each must
// return empty within 8 s and show no message.
TEST(ServiceRequestFailures, DeadSilentOrLyingServersEndInBoundedTimeWithEmptyReply) {
  testing_support::RawServer silent("", 10000);
  testing_support::RawServer shortBody("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", 0);
  struct Case {
    const char* what;
    int port;
  } cases[] = {{"refused", testing_support::ClosedPort()}, {"silent", silent.port()}, {"short", shortBody.port()}};
  for (const Case& c : cases) {
    RecordingReporter reporter;
    ServiceContext context;
    context.messageServer = {"127.0.0.1", c.port};
    context.reporter = &reporter;
    context.totalTimeoutMs = 1500;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ServiceRequest(context, "/Gateway.php?MODE=START", 10), "") << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.what;
    EXPECT_EQ(g_serviceRequestInFlight.load(), 0) << c.what;
    EXPECT_TRUE(reporter.shown.empty()) << c.what;
  }
}

// ClosedPort frees a port, and this thread binds it again after 250 ms and answers one request.
// ServiceRequest must therefore retry the refused connect instead of failing at once; the context
// keeps its default timeout.
TEST(ServiceRequestFailures, AMessageServerThatComesUpWithinTheConnectRetriesAnswers) {
  // Nothing listens at first; the server starts a quarter second later.
  const int port = testing_support::ClosedPort();
  std::thread late([port] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // If the port was taken in the meantime, the thread just ends and the request fails as a test
    // failure rather than hanging.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0) {
      close(listener);
      return;
    }
    pollfd p{listener, POLLIN, 0};
    // Waiting at most 5 s for the client lets the thread end, and join return, even when no
    // request arrives.
    if (poll(&p, 1, 5000) > 0) {
      const int connection = accept(listener, nullptr, nullptr);
      char buffer[4096];
      (void)!recv(connection, buffer, sizeof(buffer), 0);
      const std::string answer = testing_support::HttpAnswer(200, "ANSWERED");
      (void)!send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(connection);
    }
    close(listener);
  });
  RecordingReporter reporter;
  ServiceContext context;
  context.messageServer = {"127.0.0.1", port};
  context.reporter = &reporter;
  EXPECT_EQ(ServiceRequest(context, "/Gateway.php?MODE=START", 10), "ANSWERED");
  late.join();
}

// One server announces about a terabyte and holds the connection 3 s; the other sends 64 KiB
// chunks until the client hangs up. Despite a 60 s timeout, both must end within 8 s with exactly
// one log line that contains "refused".
TEST(ServiceRequestFailures, RepliesBeyondTheSizeLimitAreRefusedWithoutReadingThemAll) {
  // One announces a length no reply has; one never stops sending.
  testing_support::RawServer lying("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nOK", 3000);
  testing_support::EndlessServer endless("HTTP/1.0 200 OK\r\n\r\n");
  struct Case {
    const char* what;
    int port;
  } cases[] = {{"lying", lying.port()}, {"endless", endless.port()}};
  for (const Case& c : cases) {
    RecordingReporter reporter;
    ServiceContext context;
    context.messageServer = {"127.0.0.1", c.port};
    context.reporter = &reporter;
    context.totalTimeoutMs = 60000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ServiceRequest(context, "/Gateway.php?MODE=START", 10), "") << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.what;
    EXPECT_EQ(g_serviceRequestInFlight.load(), 0) << c.what;
    ASSERT_EQ(reporter.logLines.size(), 1u) << c.what;
    EXPECT_NE(reporter.logLines[0].find("refused"), std::string::npos) << reporter.logLines[0];
  }
  EXPECT_LT(endless.sent(), size_t{64} << 20) << "the endless reply was cut off near the limit";
}

// Cmd5Capi returns lowercase hex MD5. ASCII has the same bytes in code page 949, so "abc" must
// give the usual MD5 of "abc".
TEST(ServiceHash, Cmd5CapiHashesCodePage949Bytes) {
  EXPECT_EQ(Cmd5Capi("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // "가" is B0 A1 in code page 949.
  EXPECT_EQ(Cmd5Capi("가"), platform::Md5Hex("\xB0\xA1"));
}

}  // namespace
}  // namespace services
