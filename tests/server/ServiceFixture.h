// Starts a real riffbox-service on a free loopback port over a small content
// pack written by the fixture, and talks to it with httplib's client.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "TempDir.h"
#include "server/RiffBoxService.h"

namespace server_testing {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic bytes of a given length that differ per seed.
inline std::string PatternBytes(size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

class RunningService {
 public:
  // messages: where the service's own log lines go.
  RunningService(server::ServiceOptions options, server::PackageRenderer* renderer = nullptr, FILE* messages = stderr)
      : log_(server::LogLevel::Error, messages), service_(std::make_unique<server::RiffBoxService>(options, renderer, log_)) {
    std::string error;
    if (!service_->Bind(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { service_->Run(); });
  }
  ~RunningService() {
    service_->Stop();
    thread_.join();
  }

  int port() const { return service_->port(); }
  server::RiffBoxService& service() { return *service_; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port());
    client.set_connection_timeout(5, 0);
    // The first render of a package under the sanitizers can take more than 10 s.
    client.set_read_timeout(60, 0);
    return client;
  }

 private:
  server::ServiceLog log_;
  std::unique_ptr<server::RiffBoxService> service_;
  std::thread thread_;
};

class ServiceTest : public ::testing::Test {
 protected:
  // The fixture pack: two packages, one preview, one starting song.
  static constexpr const char* kPackage = "123/456/0123456789abcdef0123456789abcdef.rbf";
  static constexpr const char* kPreview = "presong/fedcba9876543210fedcba9876543210N.rbf";
  static constexpr const char* kSong = "genre01_tempo2.rbw";

  void SetUp() override {
    pack_ = std::filesystem::path(root_.path()) / "pack";
    data_ = std::filesystem::path(root_.path()) / "data";
    packageBytes_ = PatternBytes(20000, 1);
    previewBytes_ = PatternBytes(4096, 2);
    songBytes_ = PatternBytes(777, 3);
    WriteFile(pack_ / "qlnnew" / kPackage, packageBytes_);
    WriteFile(pack_ / kPreview, previewBytes_);
    WriteFile(pack_ / "rbw" / kSong, songBytes_);
    WriteFile(pack_ / "pattern.dat", "content database, never served");
    WriteFile(std::filesystem::path(root_.path()) / "secret.txt", "outside the pack");
  }

  virtual server::ServiceOptions Options() const {
    server::ServiceOptions options;
    options.contentFolder = pack_.string();
    options.dataFolder = data_.string();
    options.port = 0;
    options.threads = 8;
    options.accessLog = "";
    options.maxBodyBytes = 64 * 1024;
    options.presencePort = 0;
    options.accounts.hashCost = server::PasswordHashCost::Minimum();
    options.clock = [this] { return now_.load(); };
    return options;
  }

  void Start(server::PackageRenderer* renderer = nullptr) {
    running_ = std::make_unique<RunningService>(Options(), renderer);
  }
  // Starts the service again with its log lines written to a file that
  // ServiceMessages() reads back.
  void RestartCapturingMessages() {
    running_.reset();
    messages_.reset(std::fopen((std::filesystem::path(root_.path()) / "service-messages.log").c_str(), "w"));
    ASSERT_NE(messages_, nullptr);
    running_ = std::make_unique<RunningService>(Options(), nullptr, messages_.get());
  }
  std::string ServiceMessages() const {
    std::ifstream in(std::filesystem::path(root_.path()) / "service-messages.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  httplib::Client Client() const { return running_->Client(); }
  server::RiffBoxService& service() { return running_->service(); }

  // POSTs the way the program's service client does: the query text as a
  // form-encoded body.
  httplib::Result PostForm(const std::string& path, const std::string& body) {
    auto client = Client();
    return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
  }

  testing_support::TempDir root_;
  std::filesystem::path pack_;
  std::filesystem::path data_;
  std::string packageBytes_;
  std::string previewBytes_;
  std::string songBytes_;
  // Before running_: the service writes to it until it is gone.
  std::unique_ptr<FILE, int (*)(FILE*)> messages_{nullptr, &std::fclose};
  std::unique_ptr<RunningService> running_;
  // The service's clock; tests move it on.
  std::atomic<int64_t> now_{1'800'000'000};
};

}  // namespace server_testing
