/*
 * Checks CDownloadThread, which fetches sound packages and recordings from a loopback service,
 * keeps them in a cache folder and hands them to requesting sound objects, and also checks the
 * sound cache trim. FakeSound plays the requesting object: it records its load state, the shared
 * bytes or file path it was given, and wakes waiters on each change. DownloadTest seeds the
 * service with one enciphered package and one recording, then builds configs that point the sound
 * and record servers at the same port with short time-outs. The tests cover merged requests, cache
 * reuse, error reports, cancelling and clearing, stopping mid-transfer, and oversized replies.
 */
#include "services/CDownloadThread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <limits>

#include "TempDir.h"
#include "content/SoundPackageCipher.h"
#include "RawServer.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "server/ServiceFixture.h"
#include "services/SoundCache.h"

namespace services {
namespace {

using server_testing::PatternBytes;
using server_testing::WriteFile;

// A sound object as the engine would have it, recording what it was given.
class FakeSound : public DownloadRequester {
 public:
  // The track code defaults to "3"; recording tests pass "14".
  FakeSound(std::string name, std::string trackCode = "3") : name_(std::move(name)), track_(std::move(trackCode)) {}
  std::string DownloadFileName() const override { return name_; }
  std::string DownloadTrackCode() const override { return track_; }
  SoundLoadState LoadState() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  // Public so that a test can mark an object as already loaded before requesting it.
  void SetLoadState(SoundLoadState state) override {
    std::lock_guard lock(mutex_);
    state_ = state;
    changed_.notify_all();
  }
  // Both hand-over paths mark the object Loaded, so WaitSettled ends on either one.
  void HandOverSoundBytes(std::shared_ptr<const std::string> bytes) override {
    std::lock_guard lock(mutex_);
    bytes_ = std::move(bytes);
    state_ = SoundLoadState::Loaded;
    changed_.notify_all();
  }
  void LoadSoundFromFile(const std::string& path) override {
    std::lock_guard lock(mutex_);
    filePath_ = path;
    state_ = SoundLoadState::Loaded;
    changed_.notify_all();
  }
  // Waits until the request is no longer pending.
  SoundLoadState WaitSettled() {
    std::unique_lock lock(mutex_);
    // Waits at most 20 s. Because the state starts at NotAvailable, this relies on RequestSound
    // having already set Requested, or the wait returns at once.
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return state_ != SoundLoadState::Requested; });
    return state_;
  }
  std::shared_ptr<const std::string> bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::string filePath() const {
    std::lock_guard lock(mutex_);
    return filePath_;
  }

 private:
  std::string name_, track_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  SoundLoadState state_ = SoundLoadState::NotAvailable;
  std::shared_ptr<const std::string> bytes_;
  std::string filePath_;
};

struct RecordingReporter : ServiceErrorReporter {
  std::mutex mutex;
  // Calls are kept in arrival order, and tests lock the mutex before reading them because reports
  // come from the worker thread.
  std::vector<std::pair<int, int>> shown;  // code, state
  void ShowServiceError(const std::string&, int code, int state) override {
    std::lock_guard lock(mutex);
    shown.emplace_back(code, state);
  }
  void AppendRequestLog(const std::string&) override {}
};

class DownloadTest : public server_testing::ServiceTest {
 protected:
  // The package name; it is used as given for the server path and for CachePathFor.
  static constexpr const char* kName = "7/8/aaaabbbbccccddddeeeeffff00001111.rbf";

  void SetUp() override {
    ServiceTest::SetUp();
    // 30000 is 8 × 3750.
    plain_ = PatternBytes(30000, 9);  // a multiple of 8, longer than the rotated tail
    // The service serves the package in enciphered form, and the requester must receive plain_.
    WriteFile(pack_ / "qlnnew" / kName, *content::EncipherSoundPackage(plain_));
    // Placed in the folder that RecordingPath derives for 1234567, so a request for "1234567_take
    // one.wav" finds it.
    WriteFile(data_ / "recfiles/234/567/1234567_take one.wav", "RIFF take");
    Start();
    cache_ = root_.File("cache");
  }

  CDownloadThread::Config Config(int port) {
    CDownloadThread::Config config;
    config.soundServer = {"127.0.0.1", port};
    config.recordServer = {"127.0.0.1", port};
    config.cacheFolder = cache_;
    config.reporter = &reporter_;
    config.connectTimeoutMs = 2000;
    // Short limits so that failing requests settle well inside WaitSettled's 20 s.
    config.totalTimeoutMs = 5000;
    return config;
  }

  std::string plain_;
  std::string cache_;
  RecordingReporter reporter_;
};

TEST_F(DownloadTest, TwoObjectsAskingForOnePackageCauseOneDownloadAndBothGetThePlainBytes) {
  CDownloadThread downloads(Config(running_->port()));
  FakeSound a(kName), b(kName);
  // While paused, the worker takes nothing from the queue, so both requests are queued before any
  // fetch.
  downloads.SetPaused(true);  // queue both before the worker looks
  ASSERT_TRUE(downloads.Start());
  downloads.RequestSound(&a);
  downloads.RequestSound(&b);
  EXPECT_EQ(a.LoadState(), SoundLoadState::Requested);
  // The second request for the same package joins the first entry instead of adding one.
  EXPECT_EQ(downloads.QueueLength(), 1u);
  downloads.SetPaused(false);
  EXPECT_EQ(a.WaitSettled(), SoundLoadState::Loaded);
  EXPECT_EQ(b.WaitSettled(), SoundLoadState::Loaded);
  EXPECT_EQ(downloads.DownloadCount(), 1);
  ASSERT_TRUE(a.bytes());
  EXPECT_EQ(*a.bytes(), plain_);
  EXPECT_EQ(a.bytes(), b.bytes());  // one shared buffer
  EXPECT_TRUE(std::filesystem::exists(CachePathFor(cache_, kName)));
  EXPECT_TRUE(reporter_.shown.empty());

  // A cached package is not fetched again but still deciphered and handed over.
  CDownloadThread again(Config(running_->port()));
  ASSERT_TRUE(again.Start());
  FakeSound c(kName);
  again.RequestSound(&c);
  EXPECT_EQ(c.WaitSettled(), SoundLoadState::Loaded);
  EXPECT_EQ(again.DownloadCount(), 0);
  EXPECT_EQ(*c.bytes(), plain_);
}

TEST_F(DownloadTest, RecordingsComeFromTheRecordFolderOfTheirNumber) {
  EXPECT_EQ(CDownloadThread::RecordingPath("1234567_take.wav"), "/recfiles/234/567/1234567_take.wav");
  // Numbers below 1000 give a zero thousands folder: 42 gives /recfiles/0/42/.
  EXPECT_EQ(CDownloadThread::RecordingPath("42_x.wav"), "/recfiles/0/42/42_x.wav");
  CDownloadThread downloads(Config(running_->port()));
  ASSERT_TRUE(downloads.Start());
  FakeSound take("1234567_take one.wav", "14"), missing("1234567_none.wav", "14");
  downloads.RequestSound(&take);
  downloads.RequestSound(&missing);
  EXPECT_EQ(take.WaitSettled(), SoundLoadState::Loaded);
  // A recording is handed over as its cached file's path, not as bytes.
  EXPECT_EQ(take.filePath(), CachePathFor(cache_, "1234567_take one.wav"));
  EXPECT_EQ(*platform::ReadFileBytes(take.filePath()), "RIFF take");
  EXPECT_EQ(missing.WaitSettled(), SoundLoadState::RecordingFailed);

  // A take that is already loaded needs nothing.
  FakeSound loaded("1234567_take one.wav", "14");
  // Already Loaded, so RequestSound queues nothing.
  loaded.SetLoadState(SoundLoadState::Loaded);
  downloads.RequestSound(&loaded);
  EXPECT_EQ(downloads.QueueLength(), 0u);
}

TEST_F(DownloadTest, FailuresAreReportedAndLeaveTheObjectWithoutSound) {
  CDownloadThread downloads(Config(running_->port()));
  ASSERT_TRUE(downloads.Start());
  FakeSound unknown("1/2/ffffffffffffffffffffffffffffffff.rbf");
  downloads.RequestSound(&unknown);
  // A package the service does not have leaves the object NotAvailable and produces one report.
  EXPECT_EQ(unknown.WaitSettled(), SoundLoadState::NotAvailable);

  CDownloadThread dead(Config(testing_support::ClosedPort()));
  ASSERT_TRUE(dead.Start());
  FakeSound nowhere(kName);
  dead.RequestSound(&nowhere);
  EXPECT_EQ(nowhere.WaitSettled(), SoundLoadState::NotAvailable);

  // The two requests settle one after the other, so the report for the unknown package comes
  // before the one for the closed port.
  std::lock_guard lock(reporter_.mutex);
  ASSERT_EQ(reporter_.shown.size(), 2u);
  EXPECT_EQ(reporter_.shown[0], std::make_pair(1011, 404));
  EXPECT_EQ(reporter_.shown[1], std::make_pair(1010, 5000));
}

TEST_F(DownloadTest, DamagedCachedPackageFailsAndStaysInTheCache) {
  platform::CreateFolderPath(cache_);
  // Its length is not a multiple of 8, so deciphering the cached copy fails.
  WriteFile(CachePathFor(cache_, kName), "not a multiple of eight");
  CDownloadThread downloads(Config(running_->port()));
  ASSERT_TRUE(downloads.Start());
  FakeSound sound(kName);
  downloads.RequestSound(&sound);
  EXPECT_EQ(sound.WaitSettled(), SoundLoadState::NotAvailable);
  EXPECT_TRUE(std::filesystem::exists(CachePathFor(cache_, kName)));
}

TEST_F(DownloadTest, CancelledAndClearedRequestsAreNeverHandedOver) {
  CDownloadThread downloads(Config(running_->port()));
  downloads.SetPaused(true);
  ASSERT_TRUE(downloads.Start());
  FakeSound cancelled(kName), cleared("1234567_take one.wav", "14");
  downloads.RequestSound(&cancelled);
  // Cancelling removes the queued entry, and ClearDownloads below empties the rest. Because the
  // worker is paused, neither request is fetched before it is dropped.
  downloads.CancelSound(&cancelled);
  EXPECT_EQ(downloads.QueueLength(), 0u);
  downloads.RequestSound(&cleared);
  downloads.ClearDownloads();
  EXPECT_EQ(downloads.QueueLength(), 0u);
  downloads.SetPaused(false);
  downloads.Stop();
  EXPECT_EQ(cancelled.bytes(), nullptr);
  EXPECT_TRUE(cleared.filePath().empty());
  EXPECT_EQ(downloads.DownloadCount(), 0);

  // After Stop, requests are ignored.
  FakeSound late(kName);
  downloads.RequestSound(&late);
  EXPECT_EQ(late.LoadState(), SoundLoadState::NotAvailable);
}

TEST_F(DownloadTest, StopEndsATransferFromASilentServerAtOnce) {
  // A server that sends no reply, so the transfer can only end by stopping or by a time-out.
  testing_support::RawServer silent("", 30000);
  CDownloadThread::Config config = Config(silent.port());
  // A 60 s limit, so a Stop that returned quickly cannot be the time-out.
  config.totalTimeoutMs = 60000;
  CDownloadThread downloads(config);
  ASSERT_TRUE(downloads.Start());
  FakeSound sound(kName);
  downloads.RequestSound(&sound);
  const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to 10 s until the server has seen the request head, so Stop is known to interrupt a
  // running transfer.
  while (silent.lastHead().empty() && std::chrono::steady_clock::now() < asked)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(silent.lastHead().empty()) << "the request reached the server";

  const auto stopped = std::chrono::steady_clock::now();
  downloads.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3))
      << "shutdown does not wait for the transfer's time-out";
  EXPECT_TRUE(reporter_.shown.empty()) << "an ended transfer at shutdown is no service error";
  EXPECT_NE(sound.LoadState(), SoundLoadState::Loaded);
}

TEST_F(DownloadTest, OversizedPackagesAreRefusedAsUnallocatable) {
  testing_support::RawServer lying("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nRIFF", 3000);
  testing_support::EndlessServer endless("HTTP/1.0 200 OK\r\n\r\n");
  struct Case {
    const char* what;
    int port;
    int state;  // the size reported with 1006
  } cases[] = {{"lying", lying.port(), std::numeric_limits<int>::max()}, {"endless", endless.port(), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDownloadThread::Config config = Config(c.port);
    config.totalTimeoutMs = 60000;
    CDownloadThread downloads(config);
    ASSERT_TRUE(downloads.Start());
    FakeSound sound(kName);
    const auto start = std::chrono::steady_clock::now();
    downloads.RequestSound(&sound);
    EXPECT_EQ(sound.WaitSettled(), SoundLoadState::NotAvailable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // A refused package must not be left in the cache.
    EXPECT_FALSE(std::filesystem::exists(CachePathFor(cache_, kName)));
    std::lock_guard lock(reporter_.mutex);
    ASSERT_EQ(reporter_.shown.size(), 1u);
    EXPECT_EQ(reporter_.shown[0].first, 1006);
    if (c.state >= 0) EXPECT_EQ(reporter_.shown[0].second, c.state);
    else EXPECT_GT(reporter_.shown[0].second, 1 << 20);
    reporter_.shown.clear();
  }
}

TEST(SoundCache, TrimDeletesLeastRecentlyUsedUntilBelowTheMinimum) {
  testing_support::TempDir dir;
  // Five files of 100 bytes, used at t = 1000 .. 5000.
  for (int i = 1; i <= 5; ++i) {
    const std::string path = dir.File("f" + std::to_string(i));
    WriteFile(path, std::string(100, 'x'));
    const timespec times[2] = {{1000 * i, 0}, {1000 * i, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // Total 500 is not over the maximum of 500, so nothing is removed.
  EXPECT_EQ(TrimSoundCache(dir.path(), 500, 100).filesDeleted, 0);  // not over the maximum
  // 500 is over 400, so the oldest files are deleted until the total is below 250: f1 leaves 400,
  // f2 leaves 300, and f3 leaves 200, where deletion stops and f4 and f5 stay.
  const CacheTrimResult result = TrimSoundCache(dir.path(), 400, 250);
  EXPECT_EQ(result.totalBefore, 500u);
  EXPECT_EQ(result.totalAfter, 200u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("f1")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("f2")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("f3")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("f5")));
}

}  // namespace
}  // namespace services
