// Sound downloads against the reference service on loopback:
// - BM_DownloadAndDecipher: 100 packages of 256 KiB fetched into an empty
//   cache, deciphered and handed over (bytes/s = download + decipher rate);
// - BM_ReadAndDecipherFromDisk: the reference in the same run, the same
//   packages read from the pack folder and deciphered without HTTP;
// - BM_CachedHandOver: request-to-hand-over time of one cached package.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/SoundPackageCipher.h"
#include "platform/IniFile.h"
#include "server/RiffBoxService.h"
#include "services/CDownloadThread.h"

namespace {

constexpr int kPackages = 100;
constexpr size_t kPackageBytes = 256 * 1024;

// For example, 2 maps to "1/2/bench2.rbf".
std::string PackageName(int i) { return "1/" + std::to_string(i) + "/bench" + std::to_string(i) + ".rbf"; }

// A download requester that counts itself on a shared counter and wakes the waiter when it leaves
// the Requested state or receives its bytes.
class Sound : public services::DownloadRequester {
 public:
  explicit Sound(std::string name, std::mutex& m, std::condition_variable& cv, int& settled)
      : name_(std::move(name)), m_(m), cv_(cv), settled_(settled) {}
  std::string DownloadFileName() const override { return name_; }
  std::string DownloadTrackCode() const override { return "3"; }
  services::SoundLoadState LoadState() const override { return state_; }
  // Requested is the only intermediate state; setting any other state counts as settled.
  void SetLoadState(services::SoundLoadState s) override {
    state_ = s;
    if (s != services::SoundLoadState::Requested) Settle();
  }
  void HandOverSoundBytes(std::shared_ptr<const std::string> bytes) override {
    bytes_ = std::move(bytes);
    state_ = services::SoundLoadState::Loaded;
    Settle();
  }
  void LoadSoundFromFile(const std::string&) override {}

 private:
  void Settle() {
    // The increment happens under the waiter's mutex, so the predicate in FetchAll never reads a
    // count changed without the lock.
    std::lock_guard lock(m_);
    ++settled_;
    cv_.notify_all();
  }
  std::string name_;
  std::mutex& m_;
  std::condition_variable& cv_;
  int& settled_;
  services::SoundLoadState state_ = services::SoundLoadState::NotAvailable;
  std::shared_ptr<const std::string> bytes_;
};

struct Pack {
  // A fixed folder under the system temp directory, cleared on construction and on destruction.
  std::filesystem::path root = std::filesystem::temp_directory_path() / "riffbox-download-bench";
  server::ServiceLog log{server::LogLevel::Error, stderr};
  std::unique_ptr<server::RiffBoxService> service;
  std::thread thread;

  Pack() {
    std::filesystem::remove_all(root);
    std::string plain(kPackageBytes, '\0');
    // The same plaintext is enciphered into every package, so all packages cost the same to
    // decipher.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + i / 4096);
    for (int i = 0; i < kPackages; ++i) {
      const auto path = root / "pack/qlnnew" / PackageName(i);
      std::filesystem::create_directories(path.parent_path());
      // The files hold enciphered bytes, so both the download path and the disk reference do real
      // deciphering.
      std::ofstream(path, std::ios::binary) << *content::EncipherSoundPackage(plain);
    }
    server::ServiceOptions options;
    options.contentFolder = (root / "pack").string();
    options.dataFolder = (root / "data").string();
    options.port = 0;
    options.accessLog = "";
    service = std::make_unique<server::RiffBoxService>(options, nullptr, log);
    std::string error;
    // Aborts because no benchmark here can run without the service.
    if (!service->Bind(error)) std::abort();
    thread = std::thread([this] { service->Run(); });
  }
  ~Pack() {
    service->Stop();
    thread.join();
    std::filesystem::remove_all(root);
  }
};

// Function-local static: built on first use and shared by all three benchmarks.
Pack& SharedPack() {
  static Pack pack;
  return pack;
}

// Requests every name and waits until all settled.
void FetchAll(services::CDownloadThread& downloads, const std::vector<std::string>& names) {
  std::mutex m;
  std::condition_variable cv;
  int settled = 0;
  std::vector<std::unique_ptr<Sound>> sounds;
  for (const auto& name : names) sounds.push_back(std::make_unique<Sound>(name, m, cv, settled));
  for (auto& sound : sounds) downloads.RequestSound(sound.get());
  std::unique_lock lock(m);
  // Returns only once every sound has settled; the Sound objects live until then, and a sound that
  // never settles blocks here forever.
  cv.wait(lock, [&] { return settled == static_cast<int>(names.size()); });
}

services::CDownloadThread::Config ConfigFor(const std::string& cache) {
  services::CDownloadThread::Config config;
  // Points the download thread at the shared service's port, which the system picks when the
  // service binds.
  config.soundServer = {"127.0.0.1", SharedPack().service->port()};
  config.cacheFolder = cache;
  return config;
}

std::vector<std::string> AllNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kPackages; ++i) names.push_back(PackageName(i));
  return names;
}

void BM_DownloadAndDecipher(benchmark::State& state) {
  const auto names = AllNames();
  const std::string cache = (SharedPack().root / "cache").string();
  for (auto _ : state) {
    // The cache is cleared and a fresh download thread started with timing paused, so the timed
    // part is only fetching, deciphering and hand-over into an empty cache.
    state.PauseTiming();
    std::filesystem::remove_all(cache);
    services::CDownloadThread downloads(ConfigFor(cache));
    downloads.Start();
    state.ResumeTiming();
    FetchAll(downloads, names);
  }
  // Counts plaintext bytes: 100 × 262,144 = 26,214,400 per iteration.
  state.SetBytesProcessed(state.iterations() * kPackages * static_cast<int64_t>(kPackageBytes));
}
BENCHMARK(BM_DownloadAndDecipher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndDecipherFromDisk(benchmark::State& state) {
  const auto names = AllNames();
  for (auto _ : state) {
    for (const auto& name : names) {
      // Reads straight from the pack folder the service serves, so both benchmarks decipher the
      // same files.
      auto bytes = platform::ReadFileBytes((SharedPack().root / "pack/qlnnew" / name).string());
      benchmark::DoNotOptimize(content::DecipherSoundPackage(*bytes));
    }
  }
  state.SetBytesProcessed(state.iterations() * kPackages * static_cast<int64_t>(kPackageBytes));
}
BENCHMARK(BM_ReadAndDecipherFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedHandOver(benchmark::State& state) {
  const std::string cache = (SharedPack().root / "cache-one").string();
  services::CDownloadThread downloads(ConfigFor(cache));
  downloads.Start();
  const std::vector<std::string> one{PackageName(0)};
  // The first fetch, outside the timed loop, fills the cache, so every timed fetch is served from
  // it.
  FetchAll(downloads, one);  // now cached
  for (auto _ : state) FetchAll(downloads, one);
}
BENCHMARK(BM_CachedHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
