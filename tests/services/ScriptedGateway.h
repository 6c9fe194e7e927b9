// A message server on loopback that answers every request with a scripted
// reply and keeps the last form it was sent, so that the client's handling
// of each reply form (short, partial, refusing) is seen exactly.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class ScriptedGateway {
 public:
  ScriptedGateway() {
    server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      lastPath_ = request.path;
      lastForm_ = request.body;
      lastParams_ = request.params;
      response.set_content(reply_, "text/plain; charset=utf-8");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedGateway() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  void Reply(std::string text) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(text);
  }
  std::string Param(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = lastParams_.find(name);
    return it == lastParams_.end() ? std::string("<none>") : it->second;
  }
  std::string LastPath() {
    std::lock_guard lock(mutex_);
    return lastPath_;
  }
  std::string LastForm() {
    std::lock_guard lock(mutex_);
    return lastForm_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
  std::string lastPath_;
  std::string lastForm_;
  httplib::Params lastParams_;
};

}  // namespace testing_support
