#include "control/ViewServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace control {
namespace {

using ::testing::HasSubstr;

class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ViewServer::Options options;
    options.maxBodyBytes = 1024;
    server_ = std::make_unique<ViewServer>(options);
    server_->OnGet("/page", [](const std::string&, const std::string&) {
      return ViewServer::Reply{200, "text/html", "<p>hello</p>"};
    });
    server_->OnPost(R"(/echo)", [](const std::string&, const std::string& body) {
      return ViewServer::Reply{200, "text/plain", "got:" + body};
    });
    ASSERT_TRUE(server_->Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(5, 0);
  }

  // Opens the session and returns the cookie header to send from now on.
  std::string OpenSession() {
    const std::string url = server_->OneTimeUrl();
    auto result = client_->Get(url.substr(url.find("/open")).c_str());
    EXPECT_TRUE(result);
    if (!result) return {};
    EXPECT_EQ(result->status, 302);
    const std::string setCookie = result->get_header_value("Set-Cookie");
    EXPECT_THAT(setCookie, HasSubstr("HttpOnly"));
    EXPECT_THAT(setCookie, HasSubstr("SameSite=Strict"));
    return setCookie.substr(0, setCookie.find(';'));
  }

  std::unique_ptr<ViewServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ViewServerTest, OneTimeUrlOpensASessionOnceAndTheCookieAdmits) {
  const std::string cookie = OpenSession();
  ASSERT_FALSE(cookie.empty());
  auto page = client_->Get("/page", {{"Cookie", cookie}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>hello</p>");
  EXPECT_FALSE(page->has_header("Access-Control-Allow-Origin"));

  // The link is spent: a second use (say, from a copied URL) is refused.
  const std::string url = server_->OneTimeUrl();
  auto again = client_->Get(url.substr(url.find("/open")).c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403);
  EXPECT_FALSE(again->has_header("Set-Cookie"));
}

TEST_F(ViewServerTest, RefusesEveryRequestThatIsNotFromTheSession) {
  const std::string cookie = OpenSession();
  const std::string port = std::to_string(server_->Port());
  struct Case {
    const char* what;
    httplib::Headers headers;
  } cases[] = {
      {"no cookie", {}},
      {"wrong cookie", {{"Cookie", "rbview=0000"}}},
      {"foreign host", {{"Cookie", cookie}, {"Host", "evil.example:" + port}}},
      {"host on another port", {{"Cookie", cookie}, {"Host", "127.0.0.1:1"}}},
      {"foreign origin", {{"Cookie", cookie}, {"Origin", "http://evil.example"}}},
      {"origin on another port", {{"Cookie", cookie}, {"Origin", "http://127.0.0.1:1"}}},
  };
  for (const Case& c : cases) {
    auto result = client_->Get("/page", c.headers);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 403) << c.what;
    EXPECT_EQ(result->body.find("hello"), std::string::npos) << c.what;
  }
  // A wrong key does not open a session and does not spend the right one.
  auto guess = client_->Get("/open?key=deadbeef");
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->status, 403);

  // The same origin and localhost are fine.
  auto same = client_->Get("/page", {{"Cookie", cookie}, {"Origin", "http://127.0.0.1:" + port}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  auto local = client_->Get("/page", {{"Cookie", cookie}, {"Host", "localhost:" + port}});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
}

TEST_F(ViewServerTest, RepliesLeaveUncompressedWhateverTheBrowserAccepts) {
  // Compressing a movie for a browser on the same machine costs far more
  // time than it saves.
  const std::string cookie = OpenSession();
  client_->set_decompress(false);
  for (const char* path : {"/page", "/echo"}) {
    SCOPED_TRACE(path);
    const httplib::Headers headers = {{"Cookie", cookie}, {"Accept-Encoding", "gzip, deflate, br, zstd"}};
    auto reply = std::string(path) == "/page" ? client_->Get(path, headers)
                                              : client_->Post(path, headers, "abc", "text/plain");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(reply->has_header("Content-Encoding"));
    EXPECT_EQ(reply->body, std::string(path) == "/page" ? "<p>hello</p>" : "got:abc");
  }
}

TEST_F(ViewServerTest, PostBodiesAreLimited) {
  const std::string cookie = OpenSession();
  auto small = client_->Post("/echo", {{"Cookie", cookie}}, "abc", "text/plain");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, "got:abc");
  auto large = client_->Post("/echo", {{"Cookie", cookie}}, std::string(4096, 'x'), "text/plain");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
}

TEST_F(ViewServerTest, EventStreamDeliversPushesMadeBeforeAndAfterThePageListens) {
  const std::string cookie = OpenSession();
  server_->Push("main", "<invoke name=\"Flash_A\"/>");
  std::string received;
  std::thread pusher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_->Push("main", "line1\nline2");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_->CloseChannel("main");
  });
  auto result = client_->Get("/view/main/events", {{"Cookie", cookie}},
                             [&](const char* data, size_t length) {
                               received.append(data, length);
                               return true;
                             });
  pusher.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_THAT(received, HasSubstr("data: <invoke name=\"Flash_A\"/>\n\n"));
  EXPECT_THAT(received, HasSubstr("data: line1\ndata: line2\n\n"));
  EXPECT_LT(received.find("Flash_A"), received.find("line1"));
}

TEST(ViewServerSecrets, AreLongDistinctAndComparedWhole) {
  const std::string a = RandomSecretHex(), b = RandomSecretHex();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ConstantTimeEquals(a, a));
  EXPECT_FALSE(ConstantTimeEquals(a, b));
  EXPECT_FALSE(ConstantTimeEquals(a, a.substr(1)));
}

}  // namespace
}  // namespace control
