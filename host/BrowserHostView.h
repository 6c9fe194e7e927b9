// The window stand-ins for a machine without a display (or a user who asks
// for none): the shell page opens in the user's default browser, or its
// one-time address is only printed (--no-window). Title, size and front
// are the browser's business then; messages go to standard error.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "host/HostWindowView.h"

namespace host {

class BrowserHostView final : public HostWindowView {
 public:
  enum class Mode {
    kOpenBrowser,  // xdg-open; the address is printed too, in case no browser comes up
    kPrintOnly,    // --no-window
  };
  explicit BrowserHostView(Mode mode, std::FILE* out = stdout) : mode_(mode), out_(out) {}

  void SetTitle(const std::string&) override {}
  void Resize(int, int) override {}
  void ShowPage(const std::string& url) override;
  void BringToFront() override {}
  bool Visible() const override { return shown_.load(); }
  void ShowMessage(const std::string& text) override;
  void Close() override { shown_ = false; }

 private:
  Mode mode_;
  std::FILE* out_;
  std::atomic<bool> shown_{false};
};

}  // namespace host
