// Who is asking: the program's requests name their session (APP_SESSION_ID)
// or, on the user_seq-only paths of the slot and record servers, only the
// user. A session counts while it is logged in and used within the idle
// time; every use renews it. A user_seq-only request counts when that user
// has such a session from the same address.
#pragma once

#include <optional>
#include <string>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/RequestForm.h"

namespace server {

class SessionGate {
 public:
  SessionGate(AccountStore& store, const AccountPolicy& policy, ServiceClock clock);

  int64_t Now() const { return clock_(); }
  // The logged-in session named by the form's APP_SESSION_ID.
  std::optional<AppSession> UserSession(const RequestForm& form);
  // The form's user_seq when that user has a live session from `peer`.
  std::optional<int64_t> UserFromPeer(const RequestForm& form, const std::string& peer);

 private:
  AccountStore& store_;
  const AccountPolicy& policy_;
  ServiceClock clock_;
};

}  // namespace server
