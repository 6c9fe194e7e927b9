// Login and session: the start-up session request, the interactive login,
// the two logins the hosting web page drives (launcher and web-page login),
// the web session, logout and the option text. All run on the UI thread and
// block it for their one request (bounded by the context's time-outs).
//
// Wire rules: the password never travels, only its MD5 (32 lower-case hex
// digits of its code page 949 bytes). Values typed by the user or handed
// over by the host are percent-escaped in the form body, so that a "&" or
// "+" in them cannot add or bend a parameter.
#pragma once

#include <string>
#include <vector>

#include "services/ServiceContext.h"
#include "services/SessionRecord.h"

namespace services {

// What the logins tell the rest of the program. Every call comes on the UI
// thread.
class LoginEvents {
 public:
  virtual ~LoginEvents() = default;
  // Flash_SetLoginInfo.
  virtual void SetLoginInfo(const std::string& userId, const std::string& userName) = 0;
  // MSG/"incorrect_login_channel" formatted with the server's reason, shown.
  virtual void ShowLoginRefused(const std::string& reason) = 0;
  // The English partner menu of the launcher's "CDE_" sessions.
  virtual void InstallPartnerMenu() = 0;
};

// The socket link as the logins see it.
class PresenceLogin {
 public:
  virtual ~PresenceLogin() = default;
  // Starts the link when it is not running yet.
  virtual void EnsureStarted() = 0;
  // Stores the credentials and sends them when connected (no wait).
  virtual void HandOverLoginNoWait(const std::string& userId, const std::string& passwordHash) = 0;
};

enum class LoginResult : int { Refused = 0, LoggedIn = 1, NoConnection = 2 };

class LoginService {
 public:
  // presence may be null (no socket link).
  LoginService(const ServiceContext& context, SessionRecord& session, LoginEvents& events, PresenceLogin* presence)
      : context_(context), session_(session), events_(events), presence_(presence) {}

  // MODE=START for the own site: the reply becomes APP_SESSION_ID. False
  // (and the session id left as it was) when nothing usable came back.
  bool StartAppSession();
  LoginResult Login(const std::string& userId, const std::string& password);
  bool LauncherLogin(const std::string& userNumber, const std::string& userKey);
  bool ASPLogin(const std::string& userSeq, const std::string& userId, const std::string& userName,
                const std::string& extraId);
  void SetWebSession(const std::string& session) { session_.webSessionId = session; }
  void Logout();

  // SetOption's rule: an empty option counts as "1" when the extra account
  // field is one of `fullAccessAccounts`, else "0"; a first character "1"
  // grants every permission. Returns the option as taken.
  std::string ApplyOption(const std::string& option, const std::vector<std::string>& fullAccessAccounts);

 private:
  LoginResult PartnerLogin(const std::string& userId, const std::string& passwordHash);
  void TakeIdentity(const std::string& userId, const std::string& userName, const std::string& level,
                    const std::string& grade, const std::string& userSeq);

  const ServiceContext& context_;
  SessionRecord& session_;
  LoginEvents& events_;
  PresenceLogin* presence_;
};

// The option texts that grant every permission by default.
std::vector<std::string> DefaultFullAccessAccounts();

}  // namespace services
