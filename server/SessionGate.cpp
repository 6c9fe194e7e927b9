/*
 * Decides which user a request speaks for, either from a session id or from a user number plus the
 * caller's address, judging liveness by the injected clock and the policy's idle seconds.
 */
#include "server/SessionGate.h"

#include <ctime>

#include "server/RouteSupport.h"

namespace server {

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

SessionGate::SessionGate(AccountStore& store, const AccountPolicy& policy, ServiceClock clock)
    : store_(store), policy_(policy), clock_(std::move(clock)) {}

std::optional<AppSession> SessionGate::UserSession(const RequestForm& form) {
  const std::string id = form.Get("APP_SESSION_ID");
  if (id.empty()) return std::nullopt;
  auto session = store_.FindAppSession(id);
  const int64_t now = Now();
  // A session counts only when it has a user and was last used within the idle time: with 1800
  // seconds at now 10000, lastUsed 8200 passes and 8199 fails.
  if (!session || session->userSeq == 0 || session->lastUsed < now - policy_.sessionIdleSeconds) return std::nullopt;
  store_.TouchAppSession(id, now);
  return session;
}

std::optional<int64_t> SessionGate::UserFromPeer(const RequestForm& form, const std::string& peer) {
  const auto userSeq = DecimalField(form, "user_seq", 1);
  if (!userSeq) return std::nullopt;
  if (!store_.HasLiveSessionFrom(*userSeq, peer, Now() - policy_.sessionIdleSeconds)) return std::nullopt;
  return userSeq;
}

}  // namespace server
