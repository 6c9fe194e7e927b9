// riffbox-service on loopback.
//
// CachedPackageGets: 200 clients at once each GET one cached sound package
// (128 KiB, a typical block) over a fresh connection; throughput in MB/s,
// with the ratio against a reference measured in the same run: the same 200
// threads reading the same bytes from the pack's files (page cache).
// Target: >= 200 MB/s.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "server/RiffBoxService.h"

namespace {

constexpr int kClients = 200;
constexpr int kPackages = 64;
constexpr size_t kPackageBytes = 128 * 1024;

std::string PackageName(int i) { return "7/" + std::to_string(i) + "/" + std::to_string(1000 + i) + ".rbf"; }

class BenchService {
 public:
  BenchService() : log_(server::LogLevel::Error, stderr) {
    const std::filesystem::path pack = std::filesystem::path(root_.path()) / "pack";
    for (int i = 0; i < kPackages; ++i) {
      const auto file = pack / "qlnnew" / PackageName(i);
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << std::string(kPackageBytes, static_cast<char>('a' + i % 26));
      files_.push_back(file);
    }
    server::ServiceOptions options;
    options.contentFolder = pack.string();
    options.dataFolder = (std::filesystem::path(root_.path()) / "data").string();
    options.port = 0;
    options.accessLog = "";
    service_ = std::make_unique<server::RiffBoxService>(options, nullptr, log_);
    std::string error;
    if (!service_->Bind(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { service_->Run(); });
  }
  ~BenchService() {
    service_->Stop();
    thread_.join();
  }
  int port() const { return service_->port(); }
  const std::vector<std::filesystem::path>& files() const { return files_; }

 private:
  testing_support::TempDir root_;
  server::ServiceLog log_;
  std::vector<std::filesystem::path> files_;
  std::unique_ptr<server::RiffBoxService> service_;
  std::thread thread_;
};

BenchService& Service() {
  static BenchService service;
  return service;
}

// Runs job(i) on kClients threads at once; returns the seconds taken and the bytes moved.
template <typename Job>
std::pair<double, size_t> RunClients(Job job) {
  std::atomic<size_t> bytes{0};
  std::vector<std::thread> threads;
  threads.reserve(kClients);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kClients; ++i) threads.emplace_back([&, i] { bytes += job(i); });
  for (auto& t : threads) t.join();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), bytes.load()};
}

size_t GetOne(int port, int i) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(false);
  client.set_read_timeout(60, 0);
  auto res = client.Get(("/qlnnew/" + PackageName(i % kPackages)).c_str());
  return res && res->status == 200 ? res->body.size() : 0;
}

size_t ReadOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(std::filesystem::file_size(file), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<size_t>(in.gcount());
}

void CachedPackageGets(benchmark::State& state) {
  auto& service = Service();
  for (int i = 0; i < kPackages; ++i) GetOne(service.port(), i);  // warm the memory cache
  double httpSeconds = 0, diskSeconds = 0;
  size_t httpBytes = 0, diskBytes = 0;
  for (auto _ : state) {
    const auto [seconds, bytes] = RunClients([&](int i) { return GetOne(service.port(), i); });
    state.SetIterationTime(seconds);
    httpSeconds += seconds;
    httpBytes += bytes;
    const auto [refSeconds, refBytes] = RunClients([&](int i) { return ReadOne(service.files()[i % kPackages]); });
    diskSeconds += refSeconds;
    diskBytes += refBytes;
  }
  if (httpBytes != diskBytes) state.SkipWithError("some GETs failed");
  const double httpRate = httpBytes / httpSeconds / 1e6;
  const double diskRate = diskBytes / diskSeconds / 1e6;
  state.counters["MB_per_s"] = httpRate;
  state.counters["reference_disk_MB_per_s"] = diskRate;
  state.counters["ratio_vs_disk"] = httpRate / diskRate;
  state.SetBytesProcessed(static_cast<int64_t>(httpBytes));
}
BENCHMARK(CachedPackageGets)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
