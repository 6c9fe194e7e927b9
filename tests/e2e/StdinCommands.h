#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/EventLoop.h"

// The test hosts' commands: standard input read on a thread of its own, each
// line run on the UI thread's loop, the end of input quitting the loop. The
// reader stays blocked in its read to the end of the process, so it reaches
// the loop only while this object lives; input that ends while the host is
// already leaving main (its loop gone) finds the door shut instead of a
// destroyed loop's mutex (seen as "std::system_error: Invalid argument" at
// about one quit in sixteen).
class StdinCommands {
 public:
  StdinCommands(platform::EventLoop& loop, std::function<void(const std::string&)> run)
      : door_(std::make_shared<Door>()) {
    door_->loop = &loop;
    door_->run = std::move(run);
    std::thread([door = door_] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(door->mutex);
        if (door->loop == nullptr) return;
        door->loop->PostTask([door, line] { door->run(line); });
      }
      std::lock_guard lock(door->mutex);
      if (door->loop != nullptr) door->loop->Quit();
    }).detach();
  }
  ~StdinCommands() {
    std::lock_guard lock(door_->mutex);
    door_->loop = nullptr;
  }
  StdinCommands(const StdinCommands&) = delete;
  StdinCommands& operator=(const StdinCommands&) = delete;

 private:
  struct Door {
    std::mutex mutex;
    platform::EventLoop* loop = nullptr;
    std::function<void(const std::string&)> run;
  };
  std::shared_ptr<Door> door_;
};
