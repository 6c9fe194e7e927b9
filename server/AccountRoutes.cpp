/*
 * Serves the program's session start and its two login modes through the gateway. START opens a
 * program session. USER_LOGIN checks a user id and a password digest and binds the session to the
 * account. LAUNCHER_LOGIN binds it through a web session instead and hands out a new socket token.
 * Failed password checks raise per-user and per-address counters that block further attempts for
 * growing periods.
 */
#include "server/AccountRoutes.h"

#include <httplib.h>

#include <algorithm>

#include "server/PasswordHash.h"
#include "server/SessionIds.h"

namespace server {

namespace {

// Comma-separated as name,level,grade,userSeq; the text fields go through AccountField so a comma
// inside them cannot shift the columns.
std::string LoginReply(const Account& account) {
  return AccountField(account.name) + "," + std::to_string(account.level) + "," + AccountField(account.grade) + "," +
         std::to_string(account.userSeq);
}

}  // namespace

std::string AccountField(std::string text) {
  std::replace(text.begin(), text.end(), ',', ' ');
  return text;
}

AccountRoutes::AccountRoutes(AccountStore& store, const AccountPolicy& policy, ServiceClock clock, ServiceLog& log)
    : store_(store), policy_(policy), clock_(std::move(clock)), log_(log) {}

void AccountRoutes::Register(GatewayModes& modes) {
  // The handlers capture this, so these routes must outlive the registered modes.
  modes.Add("START", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    Start(form, res);
  });
  modes.Add("USER_LOGIN", [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
    UserLogin(req, form, res);
  });
  modes.Add("LAUNCHER_LOGIN", [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
    LauncherLogin(req, form, res);
  });
}

void AccountRoutes::SweepSessions(int64_t now) {
  int64_t last = lastSweep_.load();
  // Sweeps at most once per 60 seconds: with last at 1000, now 1030 returns at once and now 1060
  // sweeps. compare_exchange lets only one of several concurrent requests win the sweep.
  if (now - last < 60 || !lastSweep_.compare_exchange_strong(last, now)) return;
  const int64_t removed = store_.ExpireAppSessions(now, policy_.unboundSessionSeconds, policy_.sessionIdleSeconds);
  if (removed > 0) log_.Write(LogLevel::Info, "expired " + std::to_string(removed) + " program sessions");
}

void AccountRoutes::Start(const RequestForm& form, httplib::Response& res) {
  const std::string site = form.Get("SITE");
  if (site != "KOR" && site != "ENG") return ReplyText(res, 400, "SITE must be KOR or ENG\n");
  const int64_t now = clock_();
  SweepSessions(now);
  ReplyText(res, 200, store_.StartAppSession(site, now));
}

void AccountRoutes::CountFailure(const std::string& key, int64_t allowed, int64_t now) {
  const int64_t failures = store_.RecordLoginFailure(key, now);
  if (failures < allowed) return;
  // Blocks for 2^(failures - allowed) seconds up to maxBlockSeconds: with 5 allowed and a 900 s
  // cap, the 5th failure blocks 1 s, the 6th 2 s, and from the 15th 900 s. Capping the exponent at
  // 20 keeps the shift in range.
  const int64_t doublings = std::min<int64_t>(failures - allowed, 20);
  store_.BlockLogins(key, now + std::min<int64_t>(int64_t{1} << doublings, policy_.maxBlockSeconds));
}

AccountRoutes::LoginResult AccountRoutes::CheckLogin(const std::string& userId, const std::string& clientDigest,
                                                     const std::string& peer, Account& account) {
  const int64_t now = clock_();
  const std::string userKey = "user:" + userId;
  const std::string addressKey = "addr:" + peer;
  // A blocked user or address is refused before the password is checked and without counting, so a
  // block neither grows nor tells whether the password was right.
  if (store_.LoginBlockedUntil(userKey) > now || store_.LoginBlockedUntil(addressKey) > now) {
    log_.Write(LogLevel::Warn, "login refused unchecked (too many failures) from " + peer);
    return LoginResult::Blocked;
  }
  const auto found = store_.FindAccountById(userId);
  // An unknown user and a wrong password take the same path and count against both keys.
  if (!found || !VerifyPassword(found->passwordHash, clientDigest)) {
    CountFailure(userKey, policy_.accountFailuresAllowed, now);
    CountFailure(addressKey, policy_.addressFailuresAllowed, now);
    return LoginResult::Refused;
  }
  // Success clears only the user's counter; the address keeps its failures.
  store_.ClearLoginFailures(userKey);
  account = *found;
  return LoginResult::Accepted;
}

void AccountRoutes::UserLogin(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  const auto session = store_.FindAppSession(form.Get("APP_SESSION_ID"));
  const int64_t now = clock_();
  // A session no one logged in to is also refused once it is older than unboundSessionSeconds,
  // even before a sweep removes it.
  if (!session || (session->userSeq == 0 && session->created < now - policy_.unboundSessionSeconds)) {
    return ReplyText(res, 200, "0");
  }
  Account account;
  if (CheckLogin(form.Get("USER_ID"), form.Get("USER_PASSWD"), req.remote_addr, account) != LoginResult::Accepted) {
    return ReplyText(res, 200, "0");
  }
  store_.BindAppSession(session->id, account.userSeq, req.remote_addr, "", now);
  ReplyText(res, 200, LoginReply(account));
}

void AccountRoutes::LauncherLogin(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  const int64_t now = clock_();
  const auto session = store_.FindAppSession(form.Get("APP_SESSION_ID"));
  if (!session) return ReplyText(res, 200, "|ERROR|the program session has ended; please start the program again");
  const auto web = store_.FindWebSession(form.Get("WEB_SESSION_ID"), now - policy_.webSessionSeconds);
  const auto account = web ? store_.FindAccountBySeq(web->userSeq) : std::nullopt;
  const std::string userNum = form.Get("USER_NUM");
  // USER_NUM may be either the account's sequence number in decimal or its user id.
  if (!account || (userNum != std::to_string(account->userSeq) && userNum != account->userId)) {
    log_.Write(LogLevel::Info, "launcher login refused from " + req.remote_addr);
    return ReplyText(res, 200, "|ERROR|please log in on the web site again");
  }
  const std::string socketToken = NewSessionId();
  store_.BindAppSession(session->id, account->userSeq, req.remote_addr, socketToken, now);
  // The launcher's reply adds the user id and the new socket token after the login fields.
  ReplyText(res, 200, LoginReply(*account) + "," + AccountField(account->userId) + "," + socketToken + ",0");
}

}  // namespace server
