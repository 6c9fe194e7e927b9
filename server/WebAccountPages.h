// The web site's account pages (server-rendered forms, each with the
// double-submit token of HtmlPage.h):
//   GET/POST /signup           a new account (user id, name, e-mail, password)
//   GET/POST /login            a web session (cookie rb_session, HttpOnly);
//                              the page then names the values the launcher
//                              takes (USERSEQ:, USERID:, WEBSESSION:)
//   POST     /logout           ends the web session
//   GET/POST /reset_password   asks for a reset: a one-time link (valid one
//                              hour, stored hashed) is written as a mail
//                              file to <data>/mail for the operator's mailer
//   GET/POST /reset_password?token=...   sets a new password
// The password itself is never stored: the page derives the value the
// program sends (MD5 hex of the CP949 bytes) and stores its Argon2id hash.
#pragma once

#include <filesystem>

#include "server/AccountPolicy.h"
#include "server/AccountRoutes.h"
#include "server/AccountStore.h"
#include "server/RouteSupport.h"
#include "server/ServiceLog.h"

namespace server {

class WebAccountPages {
 public:
  WebAccountPages(AccountStore& store, AccountRoutes& logins, const AccountPolicy& policy, ServiceClock clock,
                  std::filesystem::path mailFolder, ServiceLog& log);

  void Register(httplib::Server& http);

  // The logged-in web user of a browser request (cookie), or nullopt.
  std::optional<Account> WebUser(const httplib::Request& req);

 private:
  void SignupForm(const httplib::Request& req, httplib::Response& res, const std::string& error,
                  const RequestForm* previous);
  void Signup(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void LoginForm(const httplib::Request& req, httplib::Response& res, const std::string& error);
  void Login(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void ResetForm(const httplib::Request& req, const RequestForm& form, httplib::Response& res);
  void Reset(const httplib::Request& req, const RequestForm& form, httplib::Response& res);

  AccountStore& store_;
  AccountRoutes& logins_;
  const AccountPolicy& policy_;
  ServiceClock clock_;
  std::filesystem::path mailFolder_;
  ServiceLog& log_;
};

// Hex of a keyed-free BLAKE2b hash: how reset tokens are stored.
std::string TokenHash(const std::string& token);

}  // namespace server
