// A running service with accounts, reached through the program's own service
// clients (ServiceRequest for form posts, GenericHTTPClient for multipart).
#pragma once

#include <string>

#include "ServiceFixture.h"
#include "server/PasswordHash.h"
#include "services/GenericHTTPClient.h"
#include "services/ServiceRequest.h"

namespace server_testing {

// Starts the service in SetUp and points a ServiceContext at it, so tests reach the account routes
// through the program's own request code.
class AccountTest : public ServiceTest {
 protected:
  // The base SetUp must run before Start, and context_ can only be filled after Start, because the
  // port comes from running_.
  void SetUp() override {
    ServiceTest::SetUp();
    Start();
    context_.messageServer = {"127.0.0.1", running_->port()};
    context_.connectTimeoutMs = 5000;
    context_.totalTimeoutMs = 20000;
  }

  // A new account; returns its user_seq.
  int64_t AddAccount(const std::string& userId, const std::string& password, const std::string& grade = "1") {
    server::Account account;
    account.userId = userId;
    account.name = "Name of " + userId;
    account.email = userId + "@example.test";
    account.level = 3;
    account.grade = grade;
    // The stored hash is built from ClientPasswordDigest of the password, not from the password
    // itself, at the minimum cost.
    account.passwordHash =
        server::HashPassword(server::ClientPasswordDigest(password), server::PasswordHashCost::Minimum());
    // If CreateAccount yields no value, value() throws and the test fails here.
    return service().accounts().CreateAccount(account, now_).value();
  }

  std::string Request(const std::string& url) { return services::ServiceRequest(context_, url, 10); }
  std::string Gateway(const std::string& query) { return Request("127.0.0.1/Gateway.php?" + query); }

  std::string StartSession(const std::string& site = "KOR") { return Gateway("MODE=START&SITE=" + site); }

  // A logged-in program session of the user.
  std::string LoggedInSession(const std::string& userId, const std::string& password,
                              const std::string& site = "KOR") {
    const std::string session = StartSession(site);
    // The password is sent as Cmd5Capi of it; a reply of "0" means the login was refused.
    const std::string reply = Gateway("MODE=USER_LOGIN&USER_ID=" + userId +
                                      "&USER_PASSWD=" + services::Cmd5Capi(password) + "&APP_SESSION_ID=" + session);
    // EXPECT rather than ASSERT, so a failed login is reported but the session is still returned.
    EXPECT_NE(reply, "0") << "login of " << userId;
    return session;
  }

  std::string ServiceUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(running_->port()) + path;
  }

  services::ServiceContext context_;
};

}  // namespace server_testing
