// The control's window as the gate sees it, on a real event loop: records the
// dialog's texts, progress and message boxes. Progress at or past
// `cancelAtPercent` presses Cancel. Worker messages are sent (the worker waits
// until the UI has handled each), so a cancel lands before the next piece.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gate/UploadCustomBase.h"
#include "platform/EventLoop.h"

namespace gate_test {

class TestUploadWindow : public gate::UploadWindow {
 public:
  explicit TestUploadWindow(platform::EventLoop& loop) : loop_(loop) {}

  void ShowUploadDialog(const std::string& step, const std::string& title, const std::string& body,
                        std::function<void()> onCancel) override {
    shown.push_back(step + "|" + title + "|" + body);
    open = true;
    onCancel_ = std::move(onCancel);
  }
  void SetUploadProgress(int percent) override {
    progress.push_back(percent);
    if (cancelAtPercent > 0 && percent >= cancelAtPercent && onCancel_) onCancel_();
  }
  void HideUploadDialog() override {
    open = false;
    onCancel_ = nullptr;
  }
  void MessageBox(const std::string& text) override { boxes.push_back(text); }
  void PostToUi(std::function<void()> task) override { (void)loop_.SendTask(task); }
  void RunModal(const std::function<bool()>& ended) override {
    (void)loop_.RunUntil(ended, std::chrono::seconds(60));
  }

  std::vector<std::string> shown;
  std::vector<int> progress;
  std::vector<std::string> boxes;
  bool open = false;
  int cancelAtPercent = 0;

 private:
  platform::EventLoop& loop_;
  std::function<void()> onCancel_;
};

}  // namespace gate_test
