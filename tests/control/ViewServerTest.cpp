/*
 * Exercises ViewServer over real HTTP on a loopback port. The fixture starts a server with a
 * 1024-byte body limit and two handlers, then talks to it through an httplib client. Each test
 * that sends requests first opens a session through the one-time URL and then carries the returned
 * secret in the session header, so every access check depends on OpenSession having run. The tests
 * cover refusals, compression, body limits and the event stream fed by Push and CloseChannel.
 * Free-standing tests check the text escaping, secret generation and comparison helpers.
 */
#include "control/ViewServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "control/EventChannel.h"

namespace control {
namespace {

using ::testing::HasSubstr;

// Each test gets a fresh server and client, so spent one-time links and queued pushes never carry
// over between tests.
class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewServer::Options options;
    // PostBodiesAreLimited sends 4096 bytes to exceed this limit, while its 3-byte body stays well
    // under it.
    options.maxBodyBytes = 1024;
    server_ = std::make_unique<ViewServer>(options);
    // Handlers receive two strings. /page ignores both, and /echo prefixes the second one, the
    // body, with "got:", so "abc" comes back as "got:abc".
    server_->OnGet("/page", [](const std::string&, const std::string&) {
      return ViewServer::Reply{200, "text/html", "<p>hello</p>"};
    });
    server_->OnPost(R"(/echo)", [](const std::string&, const std::string& body) {
      return ViewServer::Reply{200, "text/plain", "got:" + body};
    });
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start; Port is only read after Start.
    ASSERT_TRUE(server_->Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    // Five seconds bounds a stream that is never closed; the stream tests end theirs by
    // CloseChannel or by the receiver returning false.
    client_->set_read_timeout(5, 0);
  }

  // Opens the session and returns the secret to send from now on: it comes
  // in the redirect's fragment, never as a cookie (which every other port of
  // 127.0.0.1 would be sent as well).
  std::string OpenSession() {
    const std::string url = server_->OneTimeUrl();
    // OneTimeUrl is a full address, but the client already knows the host and port, so only the
    // part from /open on is requested.
    auto result = client_->Get(url.substr(url.find("/open")).c_str());
    EXPECT_TRUE(result);
    // Without a reply an empty secret is returned, and the caller's own checks then fail.
    if (!result) return {};
    EXPECT_EQ(result->status, 302);
    EXPECT_FALSE(result->has_header("Set-Cookie"));
    const std::string location = result->get_header_value("Location");
    const std::string marker = std::string("#") + ViewServer::kSessionParameter + "=";
    // rfind at position 0 checks that Location starts with "/" followed by the marker: the
    // redirect goes to the root and carries the secret only in the fragment.
    EXPECT_EQ(location.rfind("/" + marker, 0), 0u) << location;
    const size_t at = location.find(marker);
    // The secret is everything after the marker; if the marker is missing, an empty string comes
    // back.
    return at == std::string::npos ? std::string() : location.substr(at + marker.size());
  }
  // httplib::Headers is a multimap, so emplace adds the session header next to any extra headers
  // the caller passed.
  httplib::Headers With(const std::string& session, httplib::Headers more = {}) {
    more.emplace(ViewServer::kSessionHeader, session);
    return more;
  }

  std::unique_ptr<ViewServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ViewServerTest, OneTimeUrlOpensASessionOnceAndTheSecretAdmits) {
  const std::string session = OpenSession();
  // The fragment's secret must equal the server's own token.
  ASSERT_EQ(session, server_->SessionToken());
  auto page = client_->Get("/page", With(session));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>hello</p>");
  // No CORS header appears, so a page of another origin cannot read the reply.
  EXPECT_FALSE(page->has_header("Access-Control-Allow-Origin"));

  // The link is spent: a second use (say, from a copied URL) is refused.
  const std::string url = server_->OneTimeUrl();
  auto again = client_->Get(url.substr(url.find("/open")).c_str());
  ASSERT_TRUE(again);
  // The same path that opened the session now gets 403 and sets no cookie.
  EXPECT_EQ(again->status, 403);
  EXPECT_FALSE(again->has_header("Set-Cookie"));
}

TEST_F(ViewServerTest, RefusesEveryRequestThatIsNotFromTheSession) {
  const std::string session = OpenSession();
  // The port is used to build Host and Origin values that differ from the server in only the host
  // or only the port.
  const std::string port = std::to_string(server_->Port());
  struct Case {
    const char* what;
    httplib::Headers headers;
  } cases[] = {
      {"no session", {}},
      {"wrong session", With("0000")},
      {"the secret as a cookie", {{"Cookie", "rbview=" + session}}},
      {"foreign host", With(session, {{"Host", "evil.example:" + port}})},
      {"host on another port", With(session, {{"Host", "127.0.0.1:1"}})},
      {"foreign origin", With(session, {{"Origin", "http://evil.example"}})},
      {"origin on another port", With(session, {{"Origin", "http://127.0.0.1:1"}})},
      // A page on another port embedding or loading from here (an <img> on
      // the event stream) is same-site, never same-origin.
      {"another site's load", With(session, {{"Sec-Fetch-Site", "same-site"}})},
      {"a cross-site load", With(session, {{"Sec-Fetch-Site", "cross-site"}})},
  };
  // Every case must get 403 and must not leak the page body; `what` names the failing case.
  for (const Case& c : cases) {
    auto result = client_->Get("/page", c.headers);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 403) << c.what;
    EXPECT_EQ(result->body.find("hello"), std::string::npos) << c.what;
  }
  // A wrong key does not open a session and does not spend the right one.
  auto guess = client_->Get("/open?key=deadbeef");
  ASSERT_TRUE(guess);
  // This request is refused, and the session opened earlier keeps working in the requests below.
  EXPECT_EQ(guess->status, 403);

  // The same origin and localhost are fine.
  auto same = client_->Get("/page", With(session, {{"Origin", "http://127.0.0.1:" + port},
                                                   {"Sec-Fetch-Site", "same-origin"}}));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  // no-referrer keeps browsers from sending this page's address, which may hold ?session=, on to
  // other sites as a Referer.
  EXPECT_EQ(same->get_header_value("Referrer-Policy"), "no-referrer");
  // localhost is accepted with the server's own port, and Sec-Fetch-Site "none" is also let
  // through.
  auto local = client_->Get("/page", With(session, {{"Host", "localhost:" + port}, {"Sec-Fetch-Site", "none"}}));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
  // Frames and event streams carry it in the address instead.
  auto framed = client_->Get("/page?session=" + session);
  ASSERT_TRUE(framed);
  EXPECT_EQ(framed->status, 200);
}

TEST_F(ViewServerTest, RepliesLeaveUncompressedWhateverTheBrowserAccepts) {
  // Compressing a movie for a browser on the same machine costs far more
  // time than it saves.
  const std::string session = OpenSession();
  // With client-side decompression off, a Content-Encoding header would stay visible if the server
  // ever compressed.
  client_->set_decompress(false);
  // Both a GET handler and a POST handler are checked, with the same header asking for every
  // common encoding.
  for (const char* path : {"/page", "/echo"}) {
    SCOPED_TRACE(path);
    const httplib::Headers headers = With(session, {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
    auto reply = std::string(path) == "/page" ? client_->Get(path, headers)
                                              : client_->Post(path, headers, "abc", "text/plain");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(reply->has_header("Content-Encoding"));
    EXPECT_EQ(reply->body, std::string(path) == "/page" ? "<p>hello</p>" : "got:abc");
  }
}

TEST_F(ViewServerTest, PostBodiesAreLimited) {
  const std::string session = OpenSession();
  auto small = client_->Post("/echo", With(session), "abc", "text/plain");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, "got:abc");
  auto large = client_->Post("/echo", With(session), std::string(4096, 'x'), "text/plain");
  ASSERT_TRUE(large);
  // 413 is the status for a body larger than the 1024-byte limit.
  EXPECT_EQ(large->status, 413);
}

TEST_F(ViewServerTest, EventStreamDeliversPushesMadeBeforeAndAfterThePageListens) {
  const std::string session = OpenSession();
  // This push happens before any stream is open, so the channel must hold it until the page
  // listens.
  server_->Push("main", "<invoke name=\"Flash_A\"/>");
  std::string received;
  // The sleeps let Get start streaming before the next push. CloseChannel then ends the stream, so
  // Get returns and join does not wait forever.
  std::thread pusher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_->Push("main", "line1\nline2");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_->CloseChannel("main");
  });
  auto result = client_->Get("/view/main/events", With(session),
                             [&](const char* data, size_t length) {
                               received.append(data, length);
                               // Returning true keeps reading until the server closes the channel.
                               return true;
                             });
  pusher.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_THAT(received, HasSubstr("data: <invoke name=\"Flash_A\"/>\n\n"));
  // A push that contains a newline becomes one "data:" line per line, ended by a blank line.
  EXPECT_THAT(received, HasSubstr("data: line1\ndata: line2\n\n"));
  // Queued pushes are delivered before later ones.
  EXPECT_LT(received.find("Flash_A"), received.find("line1"));
}

TEST_F(ViewServerTest, ABatchedStreamTakesThePushesWaitingAtOnceInOneEvent) {
  const std::string session = OpenSession();
  // All three pushes wait in the channel before any stream opens.
  for (const char* push : {"<invoke name=\"Flash_A\"/>", "two\nlines", "<invoke name=\"Flash_B\"/>"})
    server_->Push("main", push);
  const auto read = [&](const char* path, const std::string& until) {
    std::string received;
    (void)client_->Get(path, With(session), [&](const char* data, size_t length) {
      received.append(data, length);
      // The receiver cancels the request once the marker arrives; the reply object is discarded
      // because a cancelled read does not return one.
      return received.find(until) == std::string::npos;
    });
    return received;
  };
  const std::string batched = read("/view/main/events?batch=1", "Flash_B\"/>\n\n");
  // With batch=1 the waiting pushes form one event joined by \x1e, and a newline inside a push
  // still starts a new "data:" line.
  EXPECT_THAT(batched, HasSubstr("data: <invoke name=\"Flash_A\"/>\x1etwo\ndata: lines\x1e<invoke name=\"Flash_B\"/>\n\n"));

  // (Another view: the first stream may still hold its channel for a moment.)
  for (const char* push : {"one", "two"}) server_->Push("side", push);
  const std::string plain = read("/view/side/events", "data: two\n\n");
  EXPECT_THAT(plain, HasSubstr("data: one\n\ndata: two\n\n")) << "without batch=1, one event per push";
}

TEST_F(ViewServerTest, PushesWaitingForAPageAreBoundedToTheLatest) {
  // There are kMaxQueuedEvents + 500 pushes before any page listens. Keeping only the latest
  // kMaxQueuedEvents drops exactly the first 500, numbered 0 to 499.
  for (size_t i = 0; i < EventChannel::kMaxQueuedEvents + 500; ++i) server_->Push("idle", std::to_string(i));
  std::string received;
  // The final push is numbered kMaxQueuedEvents + 499.
  const std::string last = "data: " + std::to_string(EventChannel::kMaxQueuedEvents + 499) + "\n";
  const std::string session = OpenSession();
  // Reads until the newest push arrived (the stream stays open otherwise).
  (void)client_->Get("/view/idle/events", With(session), [&](const char* data, size_t length) {
    received.append(data, length);
    return received.find(last) == std::string::npos;
  });
  // The trailing newline in the search text keeps "data: 4990" and similar numbers from matching
  // "data: 499".
  EXPECT_EQ(received.find("data: 499\n"), std::string::npos) << "the oldest gave way";
  EXPECT_THAT(received, HasSubstr("data: 500\n"));
  EXPECT_THAT(received, HasSubstr(last));

  // A standalone channel checks the byte cap. After twenty 1 MiB pushes, no more than
  // kMaxQueuedBytes / 2^20 may remain queued.
  EventChannel big;
  const std::string megabyte(size_t{1} << 20, 'x');
  for (int i = 0; i < 20; ++i) big.Push(megabyte);
  EXPECT_LE(big.Queued(), EventChannel::kMaxQueuedBytes / megabyte.size());
}

TEST(ViewServerText, ControlCharactersTravelAsPrivateUseCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"tab\tand\nline", "tab\tand\nline"},
      {std::string("a\x07" "b\x0E", 4), "a\xEE\x80\x87" "b\xEE\x80\x8E"},
      {"bare\rCR", "bare\xEE\x80\x8D" "CR"},
      {std::string("nul\0!", 5), "nul\xEE\x80\x80!"},
      // Literal U+E000 and U+E020 are escaped; U+E021 and other text stay.
      {"\xEE\x80\x80 \xEE\x80\xA0 \xEE\x80\xA1 \xEA\xB0\x80", "\xEE\x80\xA0\xEE\x80\x80 \xEE\x80\xA0\xEE\x80\xA0 \xEE\x80\xA1 \xEA\xB0\x80"},
  };
  // Tab and newline pass through unchanged, while the other control bytes, including a bare CR and
  // NUL, become multi-byte sequences.
  for (const Case& c : cases) EXPECT_EQ(ProtectControlCharacters(c.in), c.out) << c.in;
}

TEST(ViewServerSecrets, AreLongDistinctAndComparedWhole) {
  const std::string a = RandomSecretHex(), b = RandomSecretHex();
  // A secret is 64 characters long, and two calls give different values.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ConstantTimeEquals(a, a));
  EXPECT_FALSE(ConstantTimeEquals(a, b));
  // A copy one character shorter compares unequal, so a matching prefix is not enough.
  EXPECT_FALSE(ConstantTimeEquals(a, a.substr(1)));
}

}  // namespace
}  // namespace control
