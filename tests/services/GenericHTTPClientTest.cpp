#include "services/GenericHTTPClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "RawServer.h"
#include "TempDir.h"

namespace services {
namespace {

TEST(GenericHTTPClient, BuildsTheMultipartBodyByteForByte) {
  testing_support::TempDir dir;
  const std::string file = dir.File("take.wav");
  std::ofstream(file, std::ios::binary) << std::string("RIFF\0\x01", 6);
  GenericHTTPClient client;
  client.AddTextField("Y", "write");
  client.AddNumberField("slot", -3);
  client.AddFileField(file, "data");
  client.AddFileField(dir.File("missing.wav"), "rec");
  const std::string b = "----MULTI-PARTS-FORM-DATA-BOUNDARY";
  const std::string expected =
      b + "\r\nContent-Disposition: form-data; name=\"write\"\r\n\r\nY\r\n" +
      b + "\r\nContent-Disposition: form-data; name=\"slot\"\r\n\r\n-3\r\n" +
      b + "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"" + file +
      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string("RIFF\0\x01", 6) + "\r\n" +
      b + "\r\nContent-Disposition: form-data; name=\"rec\"; filename=\"" + dir.File("missing.wav") +
      "\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n" +
      b + "--\r";
  EXPECT_EQ(client.BuildBody(), expected);

  client.ClearFields();
  EXPECT_EQ(client.BuildBody(), b + "--\r");
}

TEST(GenericHTTPClient, ParsesSchemeHostPortAndObject) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* object;
  } cases[] = {
      {"rec.example/save_rec_file.qln", "http", "rec.example", 80, "/save_rec_file.qln"},
      {"https://up.example/procfile/x.php", "https", "up.example", 443, "/procfile/x.php"},
      {"http://127.0.0.1:8080/msgs/SaveSlot_byseq.qln", "http", "127.0.0.1", 8080, "/msgs/SaveSlot_byseq.qln"},
      {"host:81", "http", "host", 81, ""},
  };
  for (const Case& c : cases) {
    auto parsed = GenericHTTPClient::ParseUrl(c.url);
    EXPECT_EQ(parsed.scheme, c.scheme) << c.url;
    EXPECT_EQ(parsed.host, c.host) << c.url;
    EXPECT_EQ(parsed.port, c.port) << c.url;
    EXPECT_EQ(parsed.object, c.object) << c.url;
  }
}

std::string Url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string lower = platform::ToLowerAscii(head);
  const size_t at = lower.find("\r\n" + platform::ToLowerAscii(name) + ":");
  if (at == std::string::npos) return {};
  const size_t start = at + name.size() + 3;
  return platform::Trim(head.substr(start, head.find("\r\n", start) - start));
}

TEST(GenericHTTPClientUpload, PostsTheExactBodyInPiecesWithProgressAndReadsTheReply) {
  testing_support::RawServer server(testing_support::HttpAnswer(200, "1"), 0, /*readBody=*/true);
  testing_support::TempDir dir;
  const std::string file = dir.File("song.rbw");
  std::ofstream(file, std::ios::binary) << std::string(20000, 'z');
  GenericHTTPClient client;
  client.AddTextField("42", "user_seq");
  client.AddFileField(file, "data");
  std::vector<std::pair<uintptr_t, intptr_t>> progress;
  client.SetProgressSink([&](uint32_t message, uintptr_t w, intptr_t l) {
    EXPECT_EQ(message, kUploadProgressMessage);
    progress.emplace_back(w, l);
  });
  ASSERT_TRUE(client.Post(Url(server.port(), "/msgs/SaveSlot_byseq.qln"))) << client.LastError();
  EXPECT_EQ(client.Reply(), "1");
  EXPECT_NE(client.ReplyHeaders().find("HTTP/1.0 200"), std::string::npos);
  const std::string body = client.BuildBody();
  EXPECT_EQ(server.lastBody(), body);
  const std::string head = server.lastHead();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /msgs/SaveSlot_byseq.qln HTTP/1.0");
  EXPECT_EQ(HeaderValue(head, "Content-Type"), "multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY");
  EXPECT_EQ(HeaderValue(head, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(HeaderValue(head, "User-Agent"), "RiffBox/1.0");

  // Announce/report pairs; the reports climb to the whole body in pieces of
  // at most 8192 bytes.
  ASSERT_GE(progress.size(), 6u);
  ASSERT_EQ(progress.size() % 2, 0u);
  uintptr_t last = 0;
  for (size_t i = 0; i < progress.size(); i += 2) {
    EXPECT_EQ(progress[i], std::make_pair(uintptr_t{0}, static_cast<intptr_t>(body.size())));
    EXPECT_EQ(progress[i + 1].second, 0);
    EXPECT_GT(progress[i + 1].first, last);
    EXPECT_LE(progress[i + 1].first - last, 8192u);
    last = progress[i + 1].first;
  }
  EXPECT_EQ(last, body.size());
}

TEST(GenericHTTPClientUpload, SendsExtraHeadersAndRefusesOnesThatWouldSplitTheRequest) {
  testing_support::RawServer server(testing_support::HttpAnswer(200, "1"), 0, /*readBody=*/true);
  GenericHTTPClient client;
  client.AddTextField("42", "user_seq");
  EXPECT_TRUE(client.AddHeader("Cookie: WEBSESSION=abc; lang=en"));
  EXPECT_FALSE(client.AddHeader("Cookie: a\r\nX-Injected: 1"));
  EXPECT_FALSE(client.AddHeader("Cookie: a\nX-Injected: 1"));
  EXPECT_FALSE(client.AddHeader("no colon here"));
  ASSERT_TRUE(client.Post(Url(server.port(), "/procfile/UploadUserSong.php"))) << client.LastError();
  const std::string head = server.lastHead();
  EXPECT_EQ(HeaderValue(head, "Cookie"), "WEBSESSION=abc; lang=en");
  EXPECT_EQ(HeaderValue(head, "X-Injected"), "");
}

TEST(GenericHTTPClientUpload, ErrorPagesEmptyRepliesSilenceAndCancelAreFailures) {
  testing_support::RawServer errorPage(testing_support::HttpAnswer(500, "server error page"), 0, true);
  testing_support::RawServer empty(testing_support::HttpAnswer(200, ""), 0, true);
  testing_support::RawServer silent("", 10000, true);
  testing_support::RawServer ok(testing_support::HttpAnswer(200, "1"), 0, true);
  GenericHTTPClient client;
  client.AddTextField("Y", "write");
  client.SetTimeouts(2000, 1500);
  EXPECT_FALSE(client.Post(Url(errorPage.port(), "/x")));
  EXPECT_EQ(client.LastError(), 500);
  EXPECT_FALSE(client.Post(Url(empty.port(), "/x")));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Post(Url(silent.port(), "/x")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(client.Post(Url(testing_support::ClosedPort(), "/x")));

  client.Cancel();
  EXPECT_FALSE(client.Post(Url(ok.port(), "/x")));
  EXPECT_NE(client.LastError(), 0);
}

}  // namespace
}  // namespace services
