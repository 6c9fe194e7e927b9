/*
 * Tests a multipart form client: byte-exact body building, URL splitting, and POST uploads against
 * loopback servers that answer, stay silent, refuse connections or stall after reading the request
 * head. Fields are added to the client first. BuildBody renders them, and Post sends that same
 * body, so several tests compare the server's received bytes or the progress totals against
 * BuildBody's output. Progress and cancellation are observed through the sink given to
 * SetProgressSink, while Cancel is called from a second thread as Post blocks. StallingServer
 * holds the server side between the request head and the body, so a test can see what reaches it
 * after a cancel.
 */
#include "services/GenericHTTPClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
  // The value comes first and the field name second: this adds a field named write holding Y, as
  // the expected body shows.
  client.AddTextField("Y", "write");
  client.AddNumberField("slot", -3);
  client.AddFileField(file, "data");
  // A file that does not exist still yields a part with its headers and empty content, not an
  // error or a skipped part.
  client.AddFileField(dir.File("missing.wav"), "rec");
  // The delimiter inside the body is the Content-Type header's boundary with two more leading
  // dashes; the upload test checks the header form.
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

  // With no fields left, the body is only the closing delimiter.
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
  // The cases cover a URL with no scheme, which defaults to http and port 80. They also cover
  // https with 443, an explicit port, and a host with no path, which leaves the object empty.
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
  // Lowercasing a copy lets the header name match in any case, while the value is still cut from
  // the original text so its case is kept.
  const std::string lower = platform::ToLowerAscii(head);
  // Requiring the preceding line break anchors the match at the start of a header line, so neither
  // the request line nor another header's value can match.
  const size_t at = lower.find("\r\n" + platform::ToLowerAscii(name) + ":");
  if (at == std::string::npos) return {};
  // Skips the two line-break bytes and the colon: for Cookie found at 10, the value starts at 10 +
  // 6 + 3 = 19, and Trim drops the space after the colon.
  const size_t start = at + name.size() + 3;
  return platform::Trim(head.substr(start, head.find("\r\n", start) - start));
}

TEST(GenericHTTPClientUpload, PostsTheExactBodyInPiecesWithProgressAndReadsTheReply) {
  testing_support::RawServer server(testing_support::HttpAnswer(200, "1"), 0, /*readBody=*/true);
  testing_support::TempDir dir;
  const std::string file = dir.File("song.rbw");
  // 20000 bytes cannot go in one 8192-byte piece, so the body is sent in at least three pieces.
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
  // ReplyHeaders keeps the status line of the canned answer apart from the body that Reply
  // returns.
  EXPECT_NE(client.ReplyHeaders().find("HTTP/1.0 200"), std::string::npos);
  const std::string body = client.BuildBody();
  EXPECT_EQ(server.lastBody(), body);
  const std::string head = server.lastHead();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /msgs/SaveSlot_byseq.qln HTTP/1.0");
  // The header carries the boundary without the two extra dashes used inside the body.
  EXPECT_EQ(HeaderValue(head, "Content-Type"), "multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY");
  EXPECT_EQ(HeaderValue(head, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(HeaderValue(head, "User-Agent"), "RiffBox/1.0");

  // Announce/report pairs; the reports climb to the whole body in pieces of
  // at most 8192 bytes.
  ASSERT_GE(progress.size(), 6u);
  // Six entries are three announce/report pairs, the fewest that ceil(20000 / 8192) = 3 pieces can
  // give. An odd count would mean a report without its announcement.
  ASSERT_EQ(progress.size() % 2, 0u);
  uintptr_t last = 0;
  for (size_t i = 0; i < progress.size(); i += 2) {
    // Each announcement carries 0 and the full body size; each report carries the bytes sent so
    // far and 0.
    EXPECT_EQ(progress[i], std::make_pair(uintptr_t{0}, static_cast<intptr_t>(body.size())));
    EXPECT_EQ(progress[i + 1].second, 0);
    EXPECT_GT(progress[i + 1].first, last);
    EXPECT_LE(progress[i + 1].first - last, 8192u);
    last = progress[i + 1].first;
  }
  // The last report must equal the whole body, so no bytes go unreported.
  EXPECT_EQ(last, body.size());
}

TEST(GenericHTTPClientUpload, SendsExtraHeadersAndRefusesOnesThatWouldSplitTheRequest) {
  testing_support::RawServer server(testing_support::HttpAnswer(200, "1"), 0, /*readBody=*/true);
  GenericHTTPClient client;
  client.AddTextField("42", "user_seq");
  // A single-line header with a colon is accepted and sent as given.
  EXPECT_TRUE(client.AddHeader("Cookie: WEBSESSION=abc; lang=en"));
  // Both CRLF and a bare LF are refused, since either would let the value start a second header
  // line.
  EXPECT_FALSE(client.AddHeader("Cookie: a\r\nX-Injected: 1"));
  EXPECT_FALSE(client.AddHeader("Cookie: a\nX-Injected: 1"));
  EXPECT_FALSE(client.AddHeader("no colon here"));
  ASSERT_TRUE(client.Post(Url(server.port(), "/procfile/UploadUserSong.php"))) << client.LastError();
  const std::string head = server.lastHead();
  EXPECT_EQ(HeaderValue(head, "Cookie"), "WEBSESSION=abc; lang=en");
  // Empty means the header is absent, so none of the refused text reached the request.
  EXPECT_EQ(HeaderValue(head, "X-Injected"), "");
}

TEST(GenericHTTPClientUpload, ErrorPagesEmptyRepliesSilenceAndCancelAreFailures) {
  testing_support::RawServer errorPage(testing_support::HttpAnswer(500, "server error page"), 0, true);
  testing_support::RawServer empty(testing_support::HttpAnswer(200, ""), 0, true);
  testing_support::RawServer silent("", 10000, true);
  testing_support::RawServer ok(testing_support::HttpAnswer(200, "1"), 0, true);
  GenericHTTPClient client;
  client.AddTextField("Y", "write");
  // These limits are what end the wait on the silent server; the time check below requires the
  // Post to end well inside 8 s.
  client.SetTimeouts(2000, 1500);
  EXPECT_FALSE(client.Post(Url(errorPage.port(), "/x")));
  // A 500 status makes Post fail, and LastError reports that status code.
  EXPECT_EQ(client.LastError(), 500);
  // A 200 with an empty body also counts as a failure.
  EXPECT_FALSE(client.Post(Url(empty.port(), "/x")));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Post(Url(silent.port(), "/x")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(client.Post(Url(testing_support::ClosedPort(), "/x")));

  // A cancel made before Post persists: the next Post fails even against a server that would
  // answer 200, and it leaves a nonzero error.
  client.Cancel();
  EXPECT_FALSE(client.Post(Url(ok.port(), "/x")));
  EXPECT_NE(client.LastError(), 0);
}

// The whole body was handed over and the server holds the request without an
// answer: a cancel still ends the upload at once, not at the time-out.
TEST(GenericHTTPClientUpload, CancelEndsAnUploadWhoseServerHoldsTheRequest) {
  // This server reads the whole body but never answers.
  testing_support::RawServer holding("", 10000, /*readBody=*/true);
  testing_support::TempDir dir;
  const std::string file = dir.File("song.mp3");
  std::ofstream(file, std::ios::binary) << std::string(20000, 'z');
  GenericHTTPClient client;
  client.AddFileField(file, "exportfile");
  // The total comes from BuildBody so the sink can tell when the last byte was handed over.
  const size_t total = client.BuildBody().size();
  std::atomic<bool> allHanded{false};
  client.SetProgressSink([&](uint32_t, uintptr_t sent, intptr_t) {
    if (sent == total) allHanded = true;
  });
  std::thread user([&] {
    // Waits up to 500 × 10 ms = 5 s for the last progress report, then 200 ms more, so Post is
    // already waiting for the reply when Cancel arrives.
    for (int i = 0; i < 500 && !allHanded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Post(Url(holding.port(), "/procfile/UploadUserSong.php")));
  const auto took = std::chrono::steady_clock::now() - start;
  user.join();
  EXPECT_TRUE(allHanded);
  EXPECT_TRUE(client.Cancelled());
  EXPECT_NE(client.LastError(), 0);
  EXPECT_LT(took, std::chrono::seconds(5)) << "the cancel waited for the server";
}

// A server that reads a request's head and then nothing more until told to
// go on; it then reads to the end and tells how the body ended.
class StallingServer {
 public:
  // The listener has a backlog of one, and the thread starts serving at once.
  StallingServer() {
    listener_ = testing_support::ListenOnLoopback(1, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingServer() {
    // Releases Serve from its wait so the join cannot block on a test that never called GoOn.
    goOn_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  void GoOn() { goOn_ = true; }
  // After GoOn: the body bytes read and whether the body ended cleanly.
  std::pair<size_t, bool> Outcome() {
    // Joining waits for Serve to finish, so the fields read below are final. The empty replacement
    // thread keeps the destructor's join valid.
    thread_.join();
    thread_ = std::thread([] {});
    return {bodyBytes_, cleanEnd_};
  }

 private:
  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    // Gives up after 5 s without a client, leaving zero bytes and no clean end.
    if (poll(&p, 1, 5000) <= 0) return;
    const int connection = accept(listener_, nullptr, nullptr);
    std::string data;
    char buffer[4096];
    // Reads only until the blank line that ends the head; any body bytes from the same reads stay
    // in data.
    while (data.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
    }
    while (!goOn_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Counts the body bytes already read along with the head, so the total covers the whole body.
    size_t body = data.size() - std::min(data.size(), data.find("\r\n\r\n") + 4);
    for (;;) {
      pollfd in{connection, POLLIN, 0};
      // Five seconds of silence or a receive error ends the count without a clean end; only an
      // orderly close by the client sets cleanEnd_.
      if (poll(&in, 1, 5000) <= 0) break;
      const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
      if (n < 0) break;
      if (n == 0) {
        cleanEnd_ = true;
        break;
      }
      body += static_cast<size_t>(n);
    }
    bodyBytes_ = body;
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> goOn_{false};
  size_t bodyBytes_ = 0;
  bool cleanEnd_ = false;
  std::thread thread_;
};

// The server takes the head and then stalls while the rest of the upload
// waits in the socket buffers. A cancel must not let that rest through with a
// clean end, or the server would take the cancelled upload as complete.
TEST(GenericHTTPClientUpload, ACancelledUploadNeverReachesTheServerAsAWholeBody) {
  StallingServer server;
  testing_support::TempDir dir;
  const std::string file = dir.File("song.mp3");
  // 200000 bytes, far more than the head the server reads before it stalls.
  std::ofstream(file, std::ios::binary) << std::string(200000, 'z');
  GenericHTTPClient client;
  client.SetTimeouts(2000, 8000);  // a cancel that is not heard ends here, not in 10 minutes
  client.AddFileField(file, "exportfile");
  const size_t total = client.BuildBody().size();
  std::atomic<bool> allHanded{false};
  client.SetProgressSink([&](uint32_t, uintptr_t sent, intptr_t) {
    if (sent == total) allHanded = true;
  });
  std::thread user([&] {
    // Cancels once the last byte is handed over, or after 300 × 10 ms = 3 s if that never happens.
    for (int i = 0; i < 300 && !allHanded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client.Cancel();
  });
  EXPECT_FALSE(client.Post(Url(server.port(), "/procfile/UploadUserSong.php")));
  user.join();
  // The server is released only after Post has returned, so it reads whatever the cancelled
  // connection still delivers.
  server.GoOn();
  const auto [bodyBytes, cleanEnd] = server.Outcome();
  EXPECT_FALSE(cleanEnd) << bodyBytes << " of " << total << " body bytes, then a clean end";
  // Besides having no clean end, the server must see fewer bytes than the full body.
  EXPECT_LT(bodyBytes, total);
}

}  // namespace
}  // namespace services
