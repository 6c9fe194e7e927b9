/*
 * Drives the Gateway.php account modes end to end: session start, user login, launcher login,
 * blocking after failures, and expiry. Time is simulated by advancing now_ instead of sleeping.
 * Further tests check that bad modes and bodies get 400, and that a database locked by another
 * connection gets 503 until it is released.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "AccountFixture.h"
#include "platform/Text.h"

namespace server_testing {
namespace {

using AccountRoutesTest = AccountTest;

// Builds the query the program sends; the password goes as Cmd5Capi of it, never in clear.
std::string LoginQuery(const std::string& userId, const std::string& password, const std::string& session) {
  return "MODE=USER_LOGIN&USER_ID=" + userId + "&USER_PASSWD=" + services::Cmd5Capi(password) +
         "&APP_SESSION_ID=" + session;
}

TEST_F(AccountRoutesTest, LoginAnswersTheAccountFieldsAndStoresOnlyAnArgon2Hash) {
  const int64_t seq = AddAccount("alice", "s3cret pass", "2");
  const std::string session = StartSession();
  ASSERT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{32}")));

  // The reply is name, level, grade and user_seq, comma-separated. The login also binds the app
  // session to that user_seq.
  EXPECT_EQ(Gateway(LoginQuery("alice", "s3cret pass", session)), "Name of alice,3,2," + std::to_string(seq));
  const auto bound = service().accounts().FindAppSession(session);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->userSeq, seq);

  const auto account = service().accounts().FindAccountById("alice");
  ASSERT_TRUE(account);
  EXPECT_TRUE(account->passwordHash.starts_with("$argon2id$")) << account->passwordHash;
  // Neither the password nor the digest the program sends is stored anywhere.
  std::ifstream db(data_ / "service.db", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(services::Cmd5Capi("s3cret pass")), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret pass"), std::string::npos);

  struct Case {
    const char* why;
    std::string query;
  };
  const Case refused[] = {
      {"wrong password", LoginQuery("alice", "wrong", session)},
      {"unknown user", LoginQuery("nobody", "s3cret pass", session)},
      {"unknown session", LoginQuery("alice", "s3cret pass", std::string(32, 'a'))},
      {"no session", "MODE=USER_LOGIN&USER_ID=alice&USER_PASSWD=" + services::Cmd5Capi("s3cret pass")},
      {"clear-text password", "MODE=USER_LOGIN&USER_ID=alice&USER_PASSWD=s3cret%20pass&APP_SESSION_ID=" + session},
  };
  for (const Case& c : refused) EXPECT_EQ(Gateway(c.query), "0") << c.why;
}

TEST_F(AccountRoutesTest, RepeatedFailuresBlockTheAccountThenTheAddressForAGrowingTime) {
  AddAccount("bob", "right");
  const std::string session = StartSession();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Gateway(LoginQuery("bob", "wrong", session)), "0");
  // Blocked: even the right password is refused unchecked.
  EXPECT_EQ(Gateway(LoginQuery("bob", "right", session)), "0");
  // Two simulated seconds are enough for this first block to lapse.
  now_ += 2;
  EXPECT_NE(Gateway(LoginQuery("bob", "right", session)), "0");

  // Per address: many accounts guessed from one address block it for all.
  AddAccount("carol", "right");
  // Twenty failed guesses at unknown names from one address block it, so carol is refused without
  // ever being guessed. One simulated hour later she gets in.
  for (int i = 0; i < 20; ++i) Gateway(LoginQuery("guess" + std::to_string(i), "x", session));
  EXPECT_EQ(Gateway(LoginQuery("carol", "right", session)), "0");
  now_ += 3600;
  EXPECT_NE(Gateway(LoginQuery("carol", "right", session)), "0");
}

TEST_F(AccountRoutesTest, SessionsExpire) {
  AddAccount("dave", "pw");
  const std::string unused = StartSession();
  const std::string active = LoggedInSession("dave", "pw");
  EXPECT_FALSE(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + active).empty());

  // Idle past the limit: refused, and a fresh login is needed.
  now_ += 13 * 3600;
  EXPECT_EQ(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + active), "");
  // Unused start sessions are swept by later starts once they are a day old.
  now_ += 12 * 3600;
  StartSession();
  EXPECT_FALSE(service().accounts().FindAppSession(unused));
  EXPECT_FALSE(service().accounts().FindAppSession(active));
  EXPECT_EQ(Gateway(LoginQuery("dave", "pw", unused)), "0");
}

TEST_F(AccountRoutesTest, LauncherLoginNeedsTheUsersLiveWebSession) {
  const int64_t seq = AddAccount("erin", "pw", "2");
  const int64_t other = AddAccount("frank", "pw");
  const auto web = service().accounts().StartWebSession(seq, now_);
  const std::string session = StartSession();
  // Launcher login names the user by USER_NUM and must present a web session belonging to that
  // user.
  auto launcher = [&](const std::string& webSession, const std::string& userNum) {
    return Gateway("MODE=LAUNCHER_LOGIN&&WEB_SESSION_ID=" + webSession + "&APP_SESSION_ID=" + session +
                   "&USER_NUM=" + userNum + "&USER_KEY=erin");
  };

  const std::string reply = launcher(web.id, std::to_string(seq));
  const auto fields = [&] {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = reply.find(',', start)) != std::string::npos; start = comma + 1)
      out.push_back(reply.substr(start, comma - start));
    out.push_back(reply.substr(start));
    return out;
  }();
  // The reply has seven comma-separated fields. Field 5 must equal the socket token stored with
  // the app session.
  ASSERT_EQ(fields.size(), 7u) << reply;
  EXPECT_EQ(fields[0], "Name of erin");
  EXPECT_EQ(fields[2], "2");
  EXPECT_EQ(fields[3], std::to_string(seq));
  EXPECT_EQ(fields[4], "erin");
  EXPECT_EQ(fields[5], service().accounts().FindAppSession(session)->socketToken);
  EXPECT_EQ(fields[6], "0");

  // Each refusal starts with "|ERROR|": erin's web session used for frank, an unknown web session
  // id, and erin's web session after eight days.
  EXPECT_TRUE(platform::StartsWith(launcher(web.id, std::to_string(other)), "|ERROR|"));
  EXPECT_TRUE(platform::StartsWith(launcher(std::string(32, 'f'), std::to_string(seq)), "|ERROR|"));
  now_ += 8 * 24 * 3600;
  EXPECT_TRUE(platform::StartsWith(launcher(web.id, std::to_string(seq)), "|ERROR|"));
}

TEST_F(AccountRoutesTest, UnknownModesAndMalformedBodiesAreRefused) {
  auto client = Client();
  for (const char* body : {"MODE=NOSUCH", "MODE=START&SITE=XX", ""}) {
    auto res = client.Post("/Gateway.php", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << body;
  }
  // The multipart part has no headers, so the body is malformed.
  auto res = client.Post("/Gateway.php", "--B\r\nno headers", "multipart/form-data; boundary=B");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST_F(AccountRoutesTest, ALockedDatabaseAnswers503AndTheServiceCarriesOn) {
  // After the restart, ServiceMessages can read the service's log. context_ takes the port again
  // because the restarted service may listen elsewhere.
  RestartCapturingMessages();
  context_.messageServer.port = running_->port();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((data_ / "service.db").c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a second connection keeps the service out of the database until
  // COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto client = Client();
  auto res = client.Post("/Gateway.php", "MODE=START&SITE=KOR", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_NE(ServiceMessages().find("error POST /Gateway.php: database unavailable: "), std::string::npos)
      << ServiceMessages();
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // After COMMIT the service answers again without a restart.
  EXPECT_FALSE(StartSession().empty());
}

}  // namespace
}  // namespace server_testing
