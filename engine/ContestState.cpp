/*
 * Runs the current-contest query on one background worker and hands each answer back to the loop
 * thread. Refresh builds the request URL and stores it as the single pending ask, starting a
 * worker only when none is running. Work takes pending asks one at a time under mutex_, sends each
 * with stopping_ as its abort flag, and posts the reply to loop_. Take then runs on the loop
 * thread, counts the answer and keeps the contest number when the reply parses. The destructor
 * drops the pending ask, sets stopping_ and joins the worker.
 */
#include "engine/ContestState.h"

#include "platform/Text.h"
#include "services/ServiceRequest.h"
#include "services/ServiceSettings.h"
#include "services/UrlEscape.h"

namespace engine {
namespace {

// Request tag of the service log.
constexpr int kTagCurrentContest = 10;

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

ContestState::ContestState(platform::EventLoop& loop) : loop_(loop) {}

// stopping_ is set under the lock, so Work exits at its next check; a request already in flight
// sees it through target.abort.
ContestState::~ContestState() {
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
    stopping_ = true;
  }
  if (worker_.joinable()) worker_.join();
}

// A reply with no '|' is taken whole. For example "  42 |x" gives "42", while "abc|1" or a
// 19-digit first field gives nullopt.
std::optional<std::string> ContestState::ContestNumberOf(const std::string& reply) {
  std::string first = platform::Trim(reply.substr(0, reply.find('|')));
  if (!IsDigits(first) || first.size() > 18) return std::nullopt;
  return first;
}

void ContestState::Refresh(const services::ServiceContext& context, const std::string& appSessionId,
                           const std::string& webSessionId) {
  Ask ask{context, platform::Format("%s?MODE=CURRENT_CONTEST&APP_SESSION_ID=%s&WEB_SESSION_ID=%s",
                                    services::GatewayPath(context).c_str(),
                                    services::UrlEscape(appSessionId).c_str(),
                                    services::UrlEscape(webSessionId).c_str())};
  std::lock_guard lock(mutex_);
  pending_ = std::move(ask);
  // Any older pending ask has just been replaced, so only the newest waits.
  if (working_) return;  // the running worker sends it next
  // A worker that has ended is joined at once.
  if (worker_.joinable()) worker_.join();
  working_ = true;
  worker_ = std::thread([this] { Work(); });
}

void ContestState::Work() {
  // Once the object is destroyed alive_ is released, so this weak copy expires and posted tasks
  // skip Take.
  const std::weak_ptr<int> alive = alive_;
  for (;;) {
    Ask ask;
    {
      std::lock_guard lock(mutex_);
      if (!pending_ || stopping_) {
        working_ = false;
        return;
      }
      ask = std::move(*pending_);
      pending_.reset();
    }
    services::ServiceTarget target;
    target.abort = &stopping_;
    std::string reply = services::ServiceRequest(ask.context, ask.url, kTagCurrentContest, target);
    // A reply that arrives after stopping is dropped; the loop top then sees stopping_ and ends
    // the worker.
    if (stopping_) continue;
    loop_.PostTask([this, alive, reply = std::move(reply)] {
      if (!alive.expired()) Take(reply);
    });
  }
}

void ContestState::Take(const std::string& reply) {
  // Counted before parsing, so unusable replies count too.
  ++answers_;
  // An empty or strange answer leaves the numbers as they were.
  if (const std::optional<std::string> number = ContestNumberOf(reply)) {
    current_ = *number;
    lastSeen_ = *number;
  }
}

}  // namespace engine
