/*
 * Tests LoginService against a scripted gateway that records each request's form parameters and
 * returns a set reply. The cases are plain login, launcher login, app session start, web-page
 * login and option handling. RecordedEvents stands for both the UI events and the presence link,
 * and counts each call so tests can check what was shown, handed over or started. Each test sets
 * the reply first, then calls the service and inspects the sent parameters, the shared
 * SessionRecord and the recorded events.
 */
#include "services/LoginService.h"

#include <gtest/gtest.h>

#include "RawServer.h"
#include "ScriptedGateway.h"
#include "services/ServiceRequest.h"

namespace services {
namespace {

struct RecordedEvents : LoginEvents, PresenceLogin {
  std::vector<std::pair<std::string, std::string>> loginInfo;
  std::vector<std::string> refusals;
  int partnerMenus = 0;
  int linkStarts = 0;
  std::vector<std::pair<std::string, std::string>> handOvers;
  void SetLoginInfo(const std::string& id, const std::string& name) override { loginInfo.emplace_back(id, name); }
  void ShowLoginRefused(const std::string& reason) override { refusals.push_back(reason); }
  void InstallPartnerMenu() override { ++partnerMenus; }
  void EnsureStarted() override { ++linkStarts; }
  void HandOverLoginNoWait(const std::string& id, const std::string& hash) override { handOvers.emplace_back(id, hash); }
};

class ScriptedGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is pointed at the gateway, and the session gets an app session id that the login
    // request carries.
    context_.messageServer = {"127.0.0.1", gateway_.port()};
    context_.totalTimeoutMs = 5000;
    session_.appSessionId = "APP1";
  }
  void Reply(std::string text) { gateway_.Reply(std::move(text)); }
  std::string Param(const std::string& name) { return gateway_.Param(name); }

  testing_support::ScriptedGateway gateway_;
  ServiceContext context_;
  SessionRecord session_;
  RecordedEvents events_;
  // Declared last because members are built in declaration order, so the context, session and
  // events it takes are ready first.
  LoginService login_{context_, session_, events_, &events_};
};

TEST_F(ScriptedGatewayTest, LoginSendsTheDigestNeverThePassword) {
  Reply("Alice Kim,12,2,4711");
  // The user id contains & and =, which must be encoded so they cannot add a parameter x.
  EXPECT_EQ(login_.Login("alice&x=1", "pässword+1"), LoginResult::LoggedIn);
  // The password is sent only as this 32-character digest; below, the form is also searched for
  // part of the plain text.
  const std::string digest = Cmd5Capi("pässword+1");
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(Param("MODE"), "USER_LOGIN");
  EXPECT_EQ(Param("USER_ID"), "alice&x=1");
  EXPECT_EQ(Param("USER_PASSWD"), digest);
  EXPECT_EQ(Param("APP_SESSION_ID"), "APP1");
  EXPECT_EQ(Param("x"), "<none>");
  EXPECT_EQ(gateway_.LastForm().find("ssword"), std::string::npos);

  // The reply fields map in order to name, level, grade and user sequence, and grade 2 grants
  // local song files.
  EXPECT_EQ(session_.userId, "alice&x=1");
  EXPECT_EQ(session_.userName, "Alice Kim");
  EXPECT_EQ(session_.level, "12");
  EXPECT_EQ(session_.userSeq, "4711");
  EXPECT_EQ(session_.permissions, kPermitLocalSongFiles);
  ASSERT_EQ(events_.loginInfo.size(), 1u);
  EXPECT_EQ(events_.loginInfo[0], std::make_pair(std::string("alice&x=1"), std::string("Alice Kim")));
  ASSERT_EQ(events_.handOvers.size(), 1u);
  EXPECT_EQ(events_.handOvers[0].second, digest);
}

TEST_F(ScriptedGatewayTest, LoginOutcomesAndPermissions) {
  struct Case {
    const char* reply;
    LoginResult result;
    int permissions;  // after the call
  } cases[] = {
      {"Bob,3,1,12", LoginResult::LoggedIn, 0},        // grade other than "2": no local files
      {"Bob,3,2,12,extra", LoginResult::LoggedIn, 1},  // grade "2"
      {"Bob,3,2", LoginResult::Refused, 1},            // too few fields: nothing changes
      {"", LoginResult::Refused, 1},                   // the server answered nothing
  };
  for (const Case& c : cases) {
    // Permissions are reset before each case so a refused reply can be seen to leave them
    // unchanged.
    session_.permissions = kPermitLocalSongFiles;
    Reply(c.reply);
    EXPECT_EQ(login_.Login("bob", "pw"), c.result) << c.reply;
    EXPECT_EQ(session_.permissions, c.permissions) << c.reply;
  }
  // Logout clears the ids, sets extraId to 0, restores local song files and reports an empty login
  // to the UI.
  login_.Logout();
  EXPECT_TRUE(session_.userId.empty());
  EXPECT_TRUE(session_.userSeq.empty());
  EXPECT_EQ(session_.extraId, "0");
  EXPECT_EQ(session_.permissions, kPermitLocalSongFiles);
  EXPECT_EQ(events_.loginInfo.back(), std::make_pair(std::string(), std::string()));

  context_.messageServer.port = testing_support::ClosedPort();
  // With nothing listening, the result is NoConnection rather than Refused.
  EXPECT_EQ(login_.Login("bob", "pw"), LoginResult::NoConnection);
}

TEST_F(ScriptedGatewayTest, LauncherLogin) {
  session_.webSessionId = "WEB9";
  // Seven fields: name, level, grade, user sequence, the presence hand-over id and hash, and the
  // menu setting.
  Reply("Carol,4,2,88,sockuser,sockhash,2");
  EXPECT_TRUE(login_.LauncherLogin("10042", "key&1"));
  EXPECT_EQ(Param("MODE"), "LAUNCHER_LOGIN");
  EXPECT_EQ(Param("WEB_SESSION_ID"), "WEB9");
  EXPECT_EQ(Param("USER_NUM"), "10042");
  EXPECT_EQ(Param("USER_KEY"), "key&1");
  EXPECT_EQ(session_.userId, "10042");
  EXPECT_EQ(session_.userSeq, "88");
  EXPECT_EQ(session_.menuSetting, "2");
  EXPECT_EQ(events_.loginInfo.back(), std::make_pair(std::string("10042"), std::string("Carol")));
  EXPECT_EQ(events_.handOvers.back(), std::make_pair(std::string("sockuser"), std::string("sockhash")));
  EXPECT_EQ(events_.partnerMenus, 0);

  // The English partner's sessions: menu "1", the partner menu, the number shown.
  session_.webSessionId = "CDE_77";
  // With web session id CDE_77, the partner menu is installed once and the shown name is built
  // from the user sequence.
  EXPECT_TRUE(login_.LauncherLogin("10042", "k"));
  EXPECT_EQ(session_.menuSetting, "1");
  EXPECT_EQ(events_.partnerMenus, 1);
  EXPECT_EQ(events_.loginInfo.back().second, "Riffbox ID:88");

  // Refusals: the mark anywhere, even after valid fields; no state changes.
  const SessionRecord before = session_;
  const size_t shownBefore = events_.loginInfo.size();
  // The text after |ERROR| becomes the refusal reason, even though the fields before it would be
  // valid.
  Reply("Carol,4,2,88,a,b,0|ERROR|channel closed");
  EXPECT_FALSE(login_.LauncherLogin("20000", "k"));
  ASSERT_EQ(events_.refusals.size(), 1u);
  EXPECT_EQ(events_.refusals[0], "channel closed");
  // Six fields are refused as well, and userId and the shown login info stay as they were.
  Reply("Carol,4,2,88,a,b");  // six fields
  EXPECT_FALSE(login_.LauncherLogin("20000", "k"));
  EXPECT_EQ(session_.userId, before.userId);
  EXPECT_EQ(events_.loginInfo.size(), shownBefore);
}

TEST_F(ScriptedGatewayTest, StartSessionWebPageLoginAndOption) {
  // The trailing CRLF is stripped from the stored session id.
  Reply("SESSION-XYZ\r\n");
  ASSERT_TRUE(login_.StartAppSession());
  EXPECT_EQ(Param("MODE"), "START");
  EXPECT_EQ(Param("SITE"), "KOR");
  EXPECT_EQ(session_.appSessionId, "SESSION-XYZ");

  // A web-page login sets the user sequence, clears the permissions and starts the presence link
  // once.
  EXPECT_TRUE(login_.ASPLogin("55", "dave", "Dave", "press"));
  EXPECT_EQ(session_.userSeq, "55");
  EXPECT_EQ(session_.permissions, 0);
  EXPECT_EQ(events_.linkStarts, 1);

  const std::vector<std::string> full = {"staff", "press"};
  // Before extraId is set, an empty option yields 1 and permissions 7. Once extraId names someone,
  // the same call yields 0 and leaves permissions at 0.
  EXPECT_EQ(login_.ApplyOption("", full), "1");
  EXPECT_EQ(session_.permissions, 7);
  session_.permissions = 0;
  session_.extraId = "someone";
  EXPECT_EQ(login_.ApplyOption("", full), "0");
  EXPECT_EQ(session_.permissions, 0);
  // A non-empty option is returned unchanged and sets permissions to 7 even with extraId set.
  EXPECT_EQ(login_.ApplyOption("1trace", full), "1trace");
  EXPECT_EQ(session_.permissions, 7);
}

}  // namespace
}  // namespace services
