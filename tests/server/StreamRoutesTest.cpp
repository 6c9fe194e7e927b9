/*
 * Tests the file routes over HTTP: packages and previews under /qlnnew, songs under /rbw and
 * recordings under /recfiles, each with a Content-Length equal to the body size. Other tests send
 * 200 simultaneous clients, and check that unknown names give 404. They also check that dot
 * segments, encoded separators and symlinks leading out of the pack or data folder give a 4xx.
 * SlowRenderer shows that a package not on disk is rendered once under concurrent requests, kept
 * under data/packages, and reused after a restart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

using StreamRoutesTest = ServiceTest;

TEST_F(StreamRoutesTest, ServesPackagesPreviewsAndSongsWithContentLength) {
  // Recordings come from the data folder, so one is written under data/recfiles before the service
  // starts.
  WriteFile(data_ / "recfiles" / "234" / "567" / "1234567_take0.mp3", "recorded take");
  Start();
  auto client = Client();
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::string("/qlnnew/") + kPackage, packageBytes_},
      {std::string("/qlnnew/") + kPreview, previewBytes_},
      {std::string("/rbw/") + kSong, songBytes_},
      {"/recfiles/234/567/1234567_take0.mp3", "recorded take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = client.Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.expected.size()));
    EXPECT_EQ(res->body, c.expected);
  }
  // The program fetches songs from the message server with a POST.
  auto posted = PostForm(std::string("/rbw/") + kSong, "");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->body, songBytes_);
}

TEST_F(StreamRoutesTest, ManyClientsArrivingAtOnceAreAllServed) {
  Start();
  std::atomic<int> served{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 200; ++i) {
    clients.emplace_back([&] {
      auto client = Client();
      // Keep-alive is off so each thread opens and closes its own connection.
      client.set_keep_alive(false);
      auto res = client.Get((std::string("/qlnnew/") + kPackage).c_str());
      // served is atomic because the 200 threads increment it concurrently.
      if (res && res->status == 200 && res->body == packageBytes_) ++served;
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(served.load(), 200);
}

TEST_F(StreamRoutesTest, UnknownNamesAre404) {
  Start();
  auto client = Client();
  for (const char* path : {"/qlnnew/1/2/00000000000000000000000000000000.rbf", "/qlnnew/presong/nothingN.rbf",
                           "/rbw/missing.rbw", "/recfiles/1/2/1002_take.mp3", "/qlnnew/pattern.dat", "/nowhere"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
  }
}

TEST_F(StreamRoutesTest, FileRoutesRefusePathTraversal) {
  // A symlink inside the pack that points out of it, and one to a folder outside.
  std::filesystem::create_symlink(std::filesystem::path(root_.path()) / "secret.txt", pack_ / "qlnnew" / "out.rbf");
  std::filesystem::create_symlink(std::filesystem::path(root_.path()), pack_ / "rbw" / "up");
  std::filesystem::create_directories(data_ / "recfiles" / "1" / "2");
  std::filesystem::create_symlink(std::filesystem::path(root_.path()) / "secret.txt",
                                  data_ / "recfiles" / "1" / "2" / "1002_x.mp3");
  Start();
  auto client = Client();
  const std::string secretPath = std::filesystem::path(root_.path()).string() + "/secret.txt";
  // Covers raw and percent-encoded dot segments, double encoding, backslashes, absolute paths, an
  // encoded NUL and the symlinks. Each must get a 4xx reply.
  const std::vector<std::string> attempts = {
      "/qlnnew/../pattern.dat",
      "/qlnnew/../../secret.txt",
      "/qlnnew/%2e%2e/pattern.dat",
      "/qlnnew/%2E%2E%2Fpattern.dat",
      "/qlnnew/..%2f..%2fsecret.txt",
      "/qlnnew/%252e%252e/pattern.dat",
      "/qlnnew/..%5c..%5csecret.txt",
      "/qlnnew/" + secretPath,
      "/qlnnew//etc/passwd",
      "/qlnnew/%2fetc%2fpasswd",
      "/qlnnew/./123/456/0123456789abcdef0123456789abcdef.rbf",
      "/qlnnew/out.rbf",
      "/qlnnew/presong/../pattern.dat",
      "/qlnnew/123/456/0123456789abcdef0123456789abcdef.rbf%00.txt",
      "/rbw/../pattern.dat",
      "/rbw/%2e%2e%2fsecret.txt",
      "/rbw/up/secret.txt",
      "/rbw/" + secretPath,
      "/recfiles/1/2/..%2f..%2f..%2fservice.db",
      "/recfiles/1/2/1002_x.mp3",
  };
  for (const auto& path : attempts) {
    SCOPED_TRACE(path);
    auto res = client.Get(path.c_str());
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
    EXPECT_LT(res->status, 500);
    EXPECT_EQ(res->body.find("outside the pack"), std::string::npos);
    EXPECT_EQ(res->body.find("never served"), std::string::npos);
  }
  // The gateway's RBWDATA mode also takes a song name, and must refuse a parent-folder name as
  // well.
  auto viaGateway = PostForm("/Gateway.php", "MODE=RBWDATA&RBWNAME=../pattern.dat");
  ASSERT_TRUE(viaGateway);
  EXPECT_EQ(viaGateway->status, 404);
}

// Renders a pattern per name after a pause, counting the renders.
class SlowRenderer : public server::PackageRenderer {
 public:
  // Claims only names under 9/, so names in other folders stay unknown and give 404.
  bool Knows(std::string_view name) const override { return name.starts_with("9/"); }
  std::optional<std::string> Render(std::string_view name, std::string& error) override {
    ++renders;
    // The pause keeps the first render running while the other requests arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (name.find("broken") != std::string_view::npos) {
      error = "recipe failed";
      return std::nullopt;
    }
    // The output depends only on the name's length, so the test can predict it. For the
    // 41-character name used below, the seed is 41.
    return PatternBytes(30000, static_cast<unsigned>(name.size()));
  }
  // Atomic because handler threads may call Render concurrently.
  std::atomic<int> renders{0};
};

TEST_F(StreamRoutesTest, ConcurrentFirstRequestsRenderOnceAndTheResultIsKept) {
  SlowRenderer renderer;
  Start(&renderer);
  const std::string name = "9/10/11111111111111111111111111111111.rbf";
  const std::string expected = PatternBytes(30000, static_cast<unsigned>(name.size()));
  std::vector<std::thread> clients;
  std::vector<std::string> bodies(6);
  for (size_t i = 0; i < bodies.size(); ++i) {
    clients.emplace_back([&, i] {
      auto res = Client().Get(("/qlnnew/" + name).c_str());
      if (res && res->status == 200) bodies[i] = res->body;
    });
  }
  for (auto& t : clients) t.join();
  for (const auto& body : bodies) EXPECT_EQ(body, expected);
  // Six concurrent first requests share a single render.
  EXPECT_EQ(renderer.renders.load(), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(data_ / "packages" / name));

  // A restarted service serves the kept package without rendering it again.
  running_.reset();
  Start(&renderer);
  auto res = Client().Get(("/qlnnew/" + name).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, expected);
  EXPECT_EQ(renderer.renders.load(), 1);
}

TEST_F(StreamRoutesTest, RenderFailuresAre500AndUnknownRecipesAre404) {
  SlowRenderer renderer;
  Start(&renderer);
  auto client = Client();
  auto broken = client.Get("/qlnnew/9/1/broken.rbf");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  // A failed render leaves no file under data/packages.
  EXPECT_FALSE(std::filesystem::exists(data_ / "packages" / "9" / "1" / "broken.rbf"));
  auto unknown = client.Get("/qlnnew/8/1/unknown.rbf");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  // The unknown name never reached Render, so only the broken one was counted.
  EXPECT_EQ(renderer.renders.load(), 1);
}

}  // namespace
}  // namespace server_testing
