// A running view shell on loopback with an opened session, and an HTTP
// client that talks to it like the shell page would.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <thread>
#include <string>

#include "control/ViewShell.h"
#include "platform/EventLoop.h"

namespace control_test {

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_unique<control::ViewShell>(loop_);
    ASSERT_TRUE(shell_->Start());
    session_ = OpenSession();
    ASSERT_FALSE(session_.empty());
  }
  void TearDown() override { shell_.reset(); }

  std::unique_ptr<httplib::Client> NewClient() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", shell_->Port());
    client->set_read_timeout(10, 0);
    return client;
  }

  std::string OpenSession() {
    const std::string url = shell_->OneTimeUrl();
    auto result = NewClient()->Get(url.substr(url.find("/open")).c_str());
    if (!result || result->status != 302) return {};
    // The secret comes in the redirect's fragment.
    const std::string location = result->get_header_value("Location");
    const std::string marker = std::string("#") + control::ViewServer::kSessionParameter + "=";
    const size_t at = location.find(marker);
    return at == std::string::npos ? std::string() : location.substr(at + marker.size());
  }

  // POSTs from a thread of its own while the UI thread (this one) keeps
  // dispatching, as the browser's requests arrive while the loop runs.
  struct PostResult {
    int status = 0;
    std::string body;
  };
  std::optional<PostResult> PostWhileDispatching(const std::string& path, const std::string& body) {
    std::optional<PostResult> result;
    bool done = false;
    std::thread poster([&] {
      if (auto response = NewClient()->Post(path, {{control::ViewServer::kSessionHeader, session_}}, body, "application/xml"))
        result = PostResult{response->status, response->body};
      loop_.PostTask([&] { done = true; });
    });
    loop_.RunUntil([&] { return done; }, std::chrono::seconds(10));
    poster.join();
    return result;
  }

  // Reads the view's event stream until `want` appears or a few seconds pass.
  std::string ReadEventsUntil(const std::string& viewId, const std::string& want) {
    std::string received;
    auto client = NewClient();
    client->set_read_timeout(3, 0);
    client->Get("/view/" + viewId + "/events", {{control::ViewServer::kSessionHeader, session_}}, [&](const char* data, size_t length) {
      received.append(data, length);
      return received.find(want) == std::string::npos;
    });
    return received;
  }

  static std::string Invoke(const std::string& name, const std::string& arg = "") {
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments><string>" + arg +
           "</string></arguments></invoke>";
  }

  platform::EventLoop loop_;
  std::unique_ptr<control::ViewShell> shell_;
  std::string session_;
};

}  // namespace control_test
