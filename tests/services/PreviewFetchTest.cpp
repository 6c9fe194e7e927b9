/*
 * Tests fetching of sound previews: the start-chunk calculation, streaming from a sound server
 * into a ProgressiveSoundBuffer, caching of the enciphered package, and failures from missing
 * files, cancellation and hostile servers. The fixture stores one enciphered package on the
 * running service. FetchPreview calls the started hook with the buffer and the play range, and
 * sends errors to LogReporter, which keeps shown errors apart from log lines. The buffer test
 * feeds chunks from another thread to check that readers block until their chunk is placed.
 */
#include "services/PreviewFetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "RawServer.h"
#include "TempDir.h"
#include "content/SoundPackageCipher.h"
#include "platform/Crypto.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "server/ServiceFixture.h"
#include "services/SoundCache.h"

namespace services {
namespace {

using server_testing::PatternBytes;
using server_testing::WriteFile;

struct LogReporter : ServiceErrorReporter {
  std::vector<std::pair<int, int>> shown;
  std::vector<std::string> log;
  // Keeps only the code and state of each shown error, which is what the tests compare.
  void ShowServiceError(const std::string&, int code, int state) override { shown.emplace_back(code, state); }
  void AppendRequestLog(const std::string& line) override { log.push_back(line); }
};

class PreviewFetchTest : public server_testing::ServiceTest {
 protected:
  static constexpr const char* kName = "4/5/0000111122223333444455556666777a.rbf";
  void SetUp() override {
    ServiceTest::SetUp();
    // 200000 pattern bytes, enciphered and stored under qlnnew, the folder the fetch requests
    // from.
    plain_ = PatternBytes(200000, 4);
    enciphered_ = *content::EncipherSoundPackage(plain_);
    WriteFile(pack_ / "qlnnew" / kName, enciphered_);
    Start();
    config_.soundServer = {"127.0.0.1", running_->port()};
    config_.cacheFolder = root_.File("cache");
    config_.reporter = &reporter_;
  }
  std::string plain_, enciphered_;
  PreviewFetchConfig config_;
  LogReporter reporter_;
};

TEST(PreviewStartChunk, FollowsTheStartPosition) {
  // Position 0 already starts at chunk 6; later positions add a rounded-up offset.
  EXPECT_EQ(PreviewStartChunk(0), 6u);
  EXPECT_EQ(PreviewStartChunk(1000), 9u);   // ceil(2.875) + 6
  EXPECT_EQ(PreviewStartChunk(4000), 18u);  // ceil(11.5) + 6
}

TEST_F(PreviewFetchTest, StartsOnceFillsTheBufferAndCachesTheEncipheredBytes) {
  int starts = 0;
  std::shared_ptr<ProgressiveSoundBuffer> started;
  int startMs = -1, endMs = -1;
  // The first hook is the cancel query, left null here; the second is called when playback can
  // start.
  PreviewFetchHooks hooks{nullptr, [&](std::shared_ptr<ProgressiveSoundBuffer> buffer, int s, int e) {
                            ++starts;
                            started = buffer;
                            startMs = s;
                            endMs = e;
                            // The stream's end is there from the start.
                            char tail[16];
                            EXPECT_EQ(buffer->ReadAt(buffer->size() - 16, tail, 16, std::chrono::seconds(5)), 16u);
                          }};
  // The range text holds start and end in ms separated by 0x07, giving 1000 and 5000.
  EXPECT_EQ(FetchPreview(config_, {kName, "1000\x07" "5000", {}}, hooks), PreviewFetchResult::Started);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(startMs, 1000);
  EXPECT_EQ(endMs, 5000);
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->Complete());
  EXPECT_EQ(started->Snapshot(), plain_);
  // The cache keeps the package as served, still enciphered, while the buffer holds the plain
  // bytes.
  EXPECT_EQ(platform::ReadFileBytes(CachePathFor(config_.cacheFolder, kName)), enciphered_);

  // From the cache now, even with the server gone; a malformed range gives 0..0.
  running_.reset();
  starts = 0;
  EXPECT_EQ(FetchPreview(config_, {kName, "1000", {}}, hooks), PreviewFetchResult::Started);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(startMs, 0);
  // The cached copy yields the same plain bytes as the first fetch.
  EXPECT_EQ(started->Snapshot(), plain_);
  EXPECT_TRUE(reporter_.shown.empty());
}

TEST_F(PreviewFetchTest, MissingPackageIsLoggedNotShownAndCancelStopsQuietly) {
  int starts = 0;
  PreviewFetchHooks hooks{nullptr, [&](auto, int, int) { ++starts; }};
  // The three info fields are joined with commas in the log line, after the status and before the
  // path under qlnnew.
  EXPECT_EQ(FetchPreview(config_, {"9/9/missing.rbf", "", {"tone", "12", "C"}}, hooks), PreviewFetchResult::Failed);
  ASSERT_EQ(reporter_.log.size(), 1u);
  EXPECT_EQ(reporter_.log[0], "404 : tone,12,C == /qlnnew/9/9/missing.rbf");
  // A 404 is only logged; nothing reaches ShowServiceError.
  EXPECT_TRUE(reporter_.shown.empty());

  // A cancel query that is already true stops the fetch before playback starts and before anything
  // is cached.
  hooks.cancelled = [] { return true; };
  EXPECT_EQ(FetchPreview(config_, {kName, "", {}}, hooks), PreviewFetchResult::Cancelled);
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(platform::FileExists(CachePathFor(config_.cacheFolder, kName)));
}

TEST_F(PreviewFetchTest, HostileRepliesEndQuicklyWithTheirErrors) {
  // A huge announced length (once fatal: the buffer was reserved up front),
  // a body with no length that never ends, a server error and a dead server.
  testing_support::RawServer lying("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nRIFF", 3000);
  testing_support::EndlessServer endless("HTTP/1.0 200 OK\r\n\r\n");
  testing_support::RawServer broken(testing_support::HttpAnswer(500, "no"), 0);
  struct Case {
    const char* what;
    int port;
    int code;
    int state;
    size_t logLines;
  } cases[] = {{"lying", lying.port(), 1006, std::numeric_limits<int>::max(), 0},
               {"endless", endless.port(), 1012, 5000, 1},
               {"status", broken.port(), 1011, 500, 0},
               {"dead", testing_support::ClosedPort(), 1010, 5000, 0}};
  int starts = 0;
  PreviewFetchHooks hooks{nullptr, [&](auto, int, int) { ++starts; }};
  // The total limit is raised to 60 s, so the 8 s bound below cannot be met by waiting out that
  // limit.
  config_.totalTimeoutMs = 60000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reporter_.shown.clear();
    reporter_.log.clear();
    config_.soundServer.port = c.port;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchPreview(config_, {kName, "", {"a", "b", "c"}}, hooks), PreviewFetchResult::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    ASSERT_EQ(reporter_.shown.size(), 1u);
    // Each case shows exactly one error with its own code and state; only the endless body also
    // writes a log line.
    EXPECT_EQ(reporter_.shown[0], std::make_pair(c.code, c.state));
    EXPECT_EQ(reporter_.log.size(), c.logLines);
  }
  // None of the four cases reached playback or left a cache file.
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(platform::FileExists(CachePathFor(config_.cacheFolder, kName)));
}

TEST(ProgressiveSoundBuffer, ReadersWaitForTheChunksTheyNeed) {
  // 3 × 4096 + 8192 = 20480 plain bytes; the feeder walks the package in 4096-byte steps.
  const std::string plain = PatternBytes(3 * 4096 + 8192, 7);
  const std::string package = *content::EncipherSoundPackage(plain);
  ProgressiveSoundBuffer buffer(package.size());
  char head[100];
  // No chunk has been placed yet, so the read waits its 20 ms and returns 0 bytes.
  EXPECT_EQ(buffer.ReadAt(0, head, sizeof(head), std::chrono::milliseconds(20)), 0u);  // not there yet
  std::thread feeder([&] {
    for (size_t i = 0; i * 4096 < package.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Each 4096-byte piece deciphers on its own with the default key and a default IV, so chunk
      // i can be placed on its own.
      auto chunk = platform::BlowfishCbcDecrypt(content::kDefaultSoundKey, platform::BlowfishIv{},
                                                std::string_view(package).substr(i * 4096, 4096));
      buffer.PlaceChunk(i, *chunk);
    }
  });
  // Blocks until chunk 0 is placed, well within 10 s.
  EXPECT_EQ(buffer.ReadAt(0, head, sizeof(head), std::chrono::seconds(10)), sizeof(head));
  EXPECT_EQ(std::string(head, sizeof(head)), plain.substr(0, sizeof(head)));
  feeder.join();
  EXPECT_TRUE(buffer.Complete());

  // Abandon ends the waiting on a buffer that will never be filled.
  ProgressiveSoundBuffer abandoned(package.size());
  abandoned.Abandon();
  EXPECT_EQ(abandoned.ReadAt(0, head, sizeof(head), std::chrono::seconds(10)), 0u);  // no waiting
}

}  // namespace
}  // namespace services
