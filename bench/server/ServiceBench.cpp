// riffbox-service on loopback.
//
// CachedPackageGets: 200 clients at once each GET one cached sound package
// (128 KiB, a typical block) over a fresh connection; throughput in MB/s,
// with the ratio against a reference measured in the same run: the same 200
// threads reading the same bytes from the pack's files (page cache).
// Target: >= 200 MB/s.
//
// FirstRenderLatency: first requests for packages of the content builder's
// test pack that are not rendered yet (the service renders them from the
// manifest, keeps and serves them); p50 and p95 of the request time, with the
// ratio against a reference measured in the same run: rendering the same
// packages directly with the same renderer, no HTTP and no store.
// Target: p95 < 1.5 s.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "contentgen/PackBuilder.h"
#include "contentgen/PackManifest.h"
#include "server/ManifestPackageRenderer.h"
#include "server/RiffBoxService.h"

namespace {

constexpr int kClients = 200;
constexpr int kPackages = 64;
constexpr size_t kPackageBytes = 128 * 1024;

// Maps a client index to a path under qlnnew, for example 3 to "7/3/1003.rbf".
std::string PackageName(int i) { return "7/" + std::to_string(i) + "/" + std::to_string(1000 + i) + ".rbf"; }

class BenchService {
 public:
  // Writes 64 package files of 128 KiB each under the pack folder, then binds the service to a
  // port the system picks (port 0) and runs it on its own thread.
  BenchService() : log_(server::LogLevel::Error, stderr) {
    const std::filesystem::path pack = std::filesystem::path(root_.path()) / "pack";
    for (int i = 0; i < kPackages; ++i) {
      const auto file = pack / "qlnnew" / PackageName(i);
      std::filesystem::create_directories(file.parent_path());
      // Each file repeats one letter cycling a to z, so package 26 is filled with 'a' again.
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
    // If this throws, the function-local static in Service() is left uninitialised, and the next
    // call tries to build it again.
    if (!service_->Bind(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { service_->Run(); });
  }
  // Stop must come before join, because the serving thread returns from Run only after the service
  // is stopped.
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

// Built on the first call and shared by every later caller, so the pack and the service are set up
// once per process and torn down at exit.
BenchService& Service() {
  static BenchService service;
  return service;
}

// Runs job(i) on kClients threads at once; returns the seconds taken and the bytes moved.
template <typename Job>
std::pair<double, size_t> RunClients(Job job) {
  // Atomic because all client threads add their byte counts at the same time.
  std::atomic<size_t> bytes{0};
  std::vector<std::thread> threads;
  threads.reserve(kClients);
  // The clock starts before the threads are created, so thread start-up and join are part of the
  // measured time.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kClients; ++i) threads.emplace_back([&, i] { bytes += job(i); });
  for (auto& t : threads) t.join();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), bytes.load()};
}

// Keep-alive is off, so each call opens a new connection; any failure or non-200 reply counts as 0
// bytes, which the byte totals then expose.
size_t GetOne(int port, int i) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(false);
  client.set_read_timeout(60, 0);
  // The 200 clients map onto 64 packages: 200 = 3 × 64 + 8, so packages 0 to 7 are requested four
  // times and the rest three times.
  auto res = client.Get(("/qlnnew/" + PackageName(i % kPackages)).c_str());
  return res && res->status == 200 ? res->body.size() : 0;
}

size_t ReadOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(std::filesystem::file_size(file), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Returns the bytes actually read, so a short read shows up as a lower total.
  return static_cast<size_t>(in.gcount());
}

void CachedPackageGets(benchmark::State& state) {
  auto& service = Service();
  // The warm-up requests each package once, so the timed GETs all hit the cache.
  for (int i = 0; i < kPackages; ++i) GetOne(service.port(), i);  // warm the memory cache
  double httpSeconds = 0, diskSeconds = 0;
  size_t httpBytes = 0, diskBytes = 0;
  for (auto _ : state) {
    const auto [seconds, bytes] = RunClients([&](int i) { return GetOne(service.port(), i); });
    // Only the HTTP half is reported as iteration time; the disk reference is timed but kept out
    // of the manual time.
    state.SetIterationTime(seconds);
    httpSeconds += seconds;
    httpBytes += bytes;
    const auto [refSeconds, refBytes] = RunClients([&](int i) { return ReadOne(service.files()[i % kPackages]); });
    diskSeconds += refSeconds;
    diskBytes += refBytes;
  }
  // When every request succeeds, both sides move 200 × 131072 = 26,214,400 bytes per iteration, so
  // any difference means a GET or a read came up short.
  if (httpBytes != diskBytes) state.SkipWithError("some GETs failed");
  // MB here means 10^6 bytes.
  const double httpRate = httpBytes / httpSeconds / 1e6;
  const double diskRate = diskBytes / diskSeconds / 1e6;
  state.counters["MB_per_s"] = httpRate;
  state.counters["reference_disk_MB_per_s"] = diskRate;
  state.counters["ratio_vs_disk"] = httpRate / diskRate;
  state.SetBytesProcessed(static_cast<int64_t>(httpBytes));
}
// With manual time, the two-second minimum counts only the HTTP phases.
BENCHMARK(CachedPackageGets)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  // Nearest-rank with rounding: for 12 values at 0.95 the index is 0.95 × 11 + 0.5 = 10.95,
  // truncated to 10.
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
  return values[index];
}

double SecondsOf(const std::function<void()>& job) {
  const auto start = std::chrono::steady_clock::now();
  job();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FirstRenderLatency(benchmark::State& state) {
  testing_support::TempDir root;
  const std::filesystem::path pack = std::filesystem::path(root.path()) / "pack";
  auto options = contentgen::TestPackOptions();
  // Nothing is prerendered, so every package request makes the service render from the manifest.
  options.prerender = contentgen::PrerenderMode::None;
  std::string error;
  if (!contentgen::BuildContentPack(pack, options, nullptr, &error)) return state.SkipWithError(error.c_str());
  const auto manifest = contentgen::PackManifest::Load(pack / contentgen::kManifestFileName, &error);
  if (!manifest) return state.SkipWithError(error.c_str());
  std::vector<std::string> names;
  for (const auto& entry : manifest->entries()) {
    // Keeps only entries under qlnnew/ and strips those 7 characters, giving the path the GET
    // appends.
    if (entry.first.starts_with("qlnnew/")) names.push_back(entry.first.substr(7));
  }
  std::sort(names.begin(), names.end());
  // An even spread over the manifest: every family and kind of package.
  constexpr size_t kSample = 13;
  std::vector<std::string> sample;
  // Picks evenly spaced names, for example indices 0, 10, …, 120 out of 130; fewer than 13 names
  // gives repeats.
  for (size_t i = 0; i < kSample && !names.empty(); ++i) sample.push_back(names[i * names.size() / kSample]);

  // Two separate renderers, so the direct reference never shares warm state with the renderer the
  // service uses.
  auto reference = server::ManifestPackageRenderer::Create(pack, 1, error);
  auto renderer = server::ManifestPackageRenderer::Create(pack, 1, error);
  if (!reference || !renderer) return state.SkipWithError(error.c_str());
  server::ServiceLog log(server::LogLevel::Error, stderr);
  server::ServiceOptions serviceOptions;
  serviceOptions.contentFolder = pack.string();
  serviceOptions.dataFolder = (std::filesystem::path(root.path()) / "data").string();
  serviceOptions.port = 0;
  serviceOptions.accessLog = "";
  server::RiffBoxService service(serviceOptions, renderer.get(), log);
  if (!service.Bind(error)) return state.SkipWithError(error.c_str());
  std::thread serving([&] { service.Run(); });
  httplib::Client client("127.0.0.1", service.port());
  client.set_read_timeout(120, 0);

  // The first render of each side loads the SoundFont; measured separately.
  const std::string warmup = sample.back();
  // The warm-up package is taken off the sample, so the timed loop covers the remaining 12 and
  // none of them includes the one-time load.
  sample.pop_back();
  const double referenceWarmup = SecondsOf([&] { reference->Render(warmup, error); });
  const double serviceWarmup = SecondsOf([&] { client.Get(("/qlnnew/" + warmup).c_str()); });

  std::vector<double> served, direct;
  bool failed = false;
  for (auto _ : state) {
    for (const auto& name : sample) {
      // Each name is rendered directly first and then requested over HTTP; with one iteration,
      // every GET is the first request for that package.
      direct.push_back(SecondsOf([&] { failed |= !reference->Render(name, error); }));
      const double seconds = SecondsOf([&] {
        auto res = client.Get(("/qlnnew/" + name).c_str());
        failed |= !res || res->status != 200;
      });
      served.push_back(seconds);
      state.SetIterationTime(seconds);
    }
  }
  // The service is stopped and its thread joined before any early return, so the serving thread
  // never outlives its locals.
  service.Stop();
  serving.join();
  if (failed) return state.SkipWithError("a render failed");
  state.counters["p50_ms"] = Percentile(served, 0.5) * 1000;
  state.counters["p95_ms"] = Percentile(served, 0.95) * 1000;
  state.counters["reference_p50_ms"] = Percentile(direct, 0.5) * 1000;
  state.counters["reference_p95_ms"] = Percentile(direct, 0.95) * 1000;
  // Above 1 means the served path is slower at p95 than rendering directly.
  state.counters["ratio_p95_vs_direct"] = Percentile(served, 0.95) / Percentile(direct, 0.95);
  state.counters["first_render_with_soundfont_load_ms"] = serviceWarmup * 1000;
  state.counters["reference_first_render_ms"] = referenceWarmup * 1000;
}
BENCHMARK(FirstRenderLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
