// The program's session and login modes of /Gateway.php:
//   MODE=START&SITE=KOR|ENG          -> a new APP_SESSION_ID (expired unused
//                                       ones are swept at most once a minute)
//   MODE=USER_LOGIN&USER_ID&USER_PASSWD&APP_SESSION_ID
//        USER_PASSWD is the MD5 hex of the password; checked against the
//        stored Argon2id hash. Accepted: "name,level,grade,user_seq" and the
//        session belongs to the user. Refused: "0".
//   MODE=LAUNCHER_LOGIN&WEB_SESSION_ID&APP_SESSION_ID&USER_NUM&USER_KEY
//        The web session (issued by the site's login page) must be live and
//        belong to USER_NUM (user_seq or user id). Accepted:
//        "name,level,grade,user_seq,user_id,socket_token,0"; refused:
//        "|ERROR|" and the reason.
// Failed logins are counted per account and per address; past the allowed
// number, logins there are refused unchecked for a doubling time.
#pragma once

#include <atomic>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/RouteSupport.h"
#include "server/ServiceLog.h"

namespace server {

class AccountRoutes {
 public:
  AccountRoutes(AccountStore& store, const AccountPolicy& policy, ServiceClock clock, ServiceLog& log);

  void Register(GatewayModes& modes);

  // Shared with the web login page. True when the digest matches; counts
  // failures and refuses blocked accounts and addresses.
  enum class LoginResult { Accepted, Refused, Blocked };
  LoginResult CheckLogin(const std::string& userId, const std::string& clientDigest, const std::string& peer,
                         Account& account);

 private:
  void Start(const RequestForm& form, httplib::Response& res);
  void UserLogin(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void LauncherLogin(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void CountFailure(const std::string& key, int64_t allowed, int64_t now);
  void SweepSessions(int64_t now);

  AccountStore& store_;
  const AccountPolicy& policy_;
  ServiceClock clock_;
  ServiceLog& log_;
  std::atomic<int64_t> lastSweep_{0};
};

// A reply field may not carry the field separator.
std::string AccountField(std::string text);

}  // namespace server
