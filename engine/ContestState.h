// The contest the service runs now: the event id the launcher hands over and
// the current and last-seen contest numbers the message server answers.
//
// Threads: every member runs on the loop thread (the control owns it). The request itself runs on
// a worker thread of this object, so a slow or dead server never holds the
// UI; its answer comes back to the loop thread as a posted task. An ask made
// while one is under way is sent after it (only the newest one waits).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/EventLoop.h"
#include "services/ServiceContext.h"

namespace engine {

class ContestState {
 public:
  explicit ContestState(platform::EventLoop& loop);
  // Ends a request under way at once and waits for the worker.
  ~ContestState();
  ContestState(const ContestState&) = delete;
  ContestState& operator=(const ContestState&) = delete;

  void SetEventId(std::string eventId) { eventId_ = std::move(eventId); }
  const std::string& EventId() const { return eventId_; }

  // Asks the message server of `context` for the session's current contest.
  void Refresh(const services::ServiceContext& context, const std::string& appSessionId,
               const std::string& webSessionId);

  // "" until the server answered with a contest number.
  const std::string& CurrentContest() const { return current_; }
  const std::string& LastSeenContest() const { return lastSeen_; }
  // Answers handled so far, usable or not (tests wait for them).
  int Answers() const { return answers_; }

  // The answer text of the request: its first "|"-separated field, when it
  // is a decimal number; nullopt otherwise.
  static std::optional<std::string> ContestNumberOf(const std::string& reply);

 private:
  struct Ask {
    services::ServiceContext context;
    std::string url;
  };
  void Work();
  void Take(const std::string& reply);

  platform::EventLoop& loop_;
  std::string eventId_;
  std::string current_;
  std::string lastSeen_;
  int answers_ = 0;

  std::mutex mutex_;  // guards pending_ and working_
  std::optional<Ask> pending_;
  bool working_ = false;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
  // Tasks posted by the worker check it: none reaches a destroyed object.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
