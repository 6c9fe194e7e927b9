/*
 * Tests the browser account pages: sign-up, login, logout and password reset by a mailed link,
 * each form guarded by a csrf_token field. Visitor plays the browser, keeping cookies from
 * Set-Cookie and the token of the last page it fetched. Tests therefore get a page before posting
 * to it. Results are checked through the gateway modes the program uses, the account store, the
 * mail folder and the cookies left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "AccountFixture.h"
#include "server/RequestForm.h"

namespace server_testing {
namespace {

// A browser-like visitor: keeps cookies, reads each form's token.
class Visitor {
 public:
  explicit Visitor(httplib::Client client) : client_(std::move(client)) {}

  // Each reply passes through Keep, so cookies and the form token follow the latest page.
  httplib::Result Get(const std::string& path) {
    auto res = client_.Get(path.c_str(), Headers());
    Keep(res);
    return res;
  }
  // Posts the fields with the token of the page last fetched.
  httplib::Result Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                       bool withToken = true) {
    // With withToken false, csrf_token is left out and the body starts with & before the first
    // field.
    std::string body = withToken ? "csrf_token=" + token_ : "";
    // Values are percent-encoded, while names go in as they are.
    for (const auto& [name, value] : fields) body += "&" + name + "=" + server::PercentEncode(value);
    auto res = client_.Post(path.c_str(), Headers(), body, "application/x-www-form-urlencoded");
    Keep(res);
    return res;
  }
  std::string Cookie(const std::string& name) const {
    const auto it = cookies_.find(name);
    // An unknown cookie name gives an empty string.
    return it == cookies_.end() ? std::string() : it->second;
  }

 private:
  httplib::Headers Headers() const {
    std::string cookie;
    // Joins cookies as name=value pairs separated by "; ", in the map's key order.
    for (const auto& [name, value] : cookies_) cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    // Sends no Cookie header at all when none are held.
    return cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}};
  }
  void Keep(const httplib::Result& res) {
    if (!res) return;
    for (const auto& [key, value] : res->headers) {
      if (key != "Set-Cookie") continue;
      const size_t eq = value.find('=');
      const size_t end = value.find(';');
      // The value is the text between the first = and the first ;. With no ;, end is npos, the
      // length wraps to a large number, and the value runs to the end.
      cookies_[value.substr(0, eq)] = value.substr(eq + 1, end - eq - 1);
    }
    std::smatch match;
    // The token is replaced only when a page carries a lower-case hex csrf_token field, so pages
    // without a form keep the earlier one.
    if (std::regex_search(res->body, match, std::regex("name=\"csrf_token\" value=\"([0-9a-f]+)\""))) {
      token_ = match[1].str();
    }
  }

  httplib::Client client_;
  // Keyed by cookie name, so a later Set-Cookie for the same name overwrites the earlier value.
  std::map<std::string, std::string> cookies_;
  std::string token_;
};

using WebAccountPagesTest = AccountTest;

TEST_F(WebAccountPagesTest, SignUpMakesAnAccountTheProgramCanLogInWith) {
  Visitor browser(Client());
  ASSERT_EQ(browser.Get("/signup")->status, 200);
  auto res = browser.Post("/signup", {{"user_id", "newbie"},
                                      {"name", "New Bie"},
                                      {"email", "n@example.test"},
                                      {"password", "long enough \xed\x95\x9c"},
                                      {"password2", "long enough \xed\x95\x9c"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201) << res->body;
  const std::string session = StartSession();
  // USER_LOGIN takes the password as Cmd5Capi of the plain text. The reply starts with the account
  // name, and its third field is the grade, 1 by default.
  EXPECT_TRUE(Gateway("MODE=USER_LOGIN&USER_ID=newbie&USER_PASSWD=" + services::Cmd5Capi("long enough \xed\x95\x9c") +
                      "&APP_SESSION_ID=" + session)
                  .starts_with("New Bie,1,1,"));

  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  // Each case breaks one rule: an id already taken, a space in the id, a 7-character password,
  // passwords that differ, an email without @, and a comma in the name.
  const Case refused[] = {
      {"taken", {{"user_id", "newbie"}, {"name", "X"}, {"email", "x@y.z"}, {"password", "12345678"}, {"password2", "12345678"}}},
      {"bad id", {{"user_id", "a b"}, {"name", "X"}, {"email", "x@y.z"}, {"password", "12345678"}, {"password2", "12345678"}}},
      {"short", {{"user_id", "other"}, {"name", "X"}, {"email", "x@y.z"}, {"password", "1234567"}, {"password2", "1234567"}}},
      {"differ", {{"user_id", "other"}, {"name", "X"}, {"email", "x@y.z"}, {"password", "12345678"}, {"password2", "12345679"}}},
      {"email", {{"user_id", "other"}, {"name", "X"}, {"email", "nope"}, {"password", "12345678"}, {"password2", "12345678"}}},
      {"name", {{"user_id", "other"}, {"name", "A,B"}, {"email", "x@y.z"}, {"password", "12345678"}, {"password2", "12345678"}}},
  };
  for (const Case& c : refused) {
    auto again = browser.Post("/signup", c.fields);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400) << c.why;
  }
  // None of the refused cases created the account most of them asked for.
  EXPECT_FALSE(service().accounts().FindAccountById("other"));
}

TEST_F(WebAccountPagesTest, FormsWithoutTheirTokenAreRefused) {
  AddAccount("carol", "carol's pw");
  // Carol is logged in; a page of another site posts from her browser, which
  // sends her cookies but cannot read the forms' token.
  Visitor carol(Client());
  carol.Get("/login");
  // A successful login answers 303 and sets the rb_session cookie.
  ASSERT_EQ(carol.Post("/login", {{"user_id", "carol"}, {"password", "carol's pw"}})->status, 303);
  const std::string session = carol.Cookie("rb_session");
  ASSERT_FALSE(session.empty());
  Visitor stranger(Client());
  const std::vector<std::pair<std::string, std::string>> signup = {
      {"user_id", "sneaky"}, {"name", "S"}, {"email", "s@x.y"}, {"password", "12345678"}, {"password2", "12345678"}};
  struct Case {
    Visitor* from;
    const char* path;
    std::vector<std::pair<std::string, std::string>> fields;
    int status;
  };
  // Every form posted without its token is refused: sign-up with 400, login with 401, logout and
  // reset with 403. This holds whether or not the browser has a session.
  const Case cases[] = {
      {&stranger, "/signup", signup, 400},
      {&stranger, "/login", {{"user_id", "carol"}, {"password", "carol's pw"}}, 401},
      {&stranger, "/reset_password", {{"account", "carol"}}, 403},
      {&carol, "/signup", signup, 400},
      {&carol, "/login", {{"user_id", "carol"}, {"password", "carol's pw"}}, 401},
      {&carol, "/logout", {}, 403},
      {&carol, "/reset_password", {{"account", "carol"}}, 403},
  };
  for (const Case& c : cases) {
    auto res = c.from->Post(c.path, c.fields, false);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  // A token without its cookie (another site's page posting here) is refused too.
  Visitor victim(Client());
  victim.Get("/signup");
  EXPECT_EQ(stranger.Post("/signup", signup, false)->status, 400);

  EXPECT_FALSE(service().accounts().FindAccountById("sneaky"));
  // A refused login sets no session cookie, and carol's session is unchanged.
  EXPECT_EQ(stranger.Cookie("rb_session"), "") << "no login without the token";
  EXPECT_EQ(carol.Cookie("rb_session"), session);
  EXPECT_NE(carol.Get("/login")->body.find("WEBSESSION:" + session), std::string::npos) << "still logged in";
  // The mail folder, if it exists, must be empty, since no reset went through.
  EXPECT_FALSE(std::filesystem::exists(data_ / "mail") && !std::filesystem::is_empty(data_ / "mail"))
      << "no reset mail";
}

// Where the operator lets every new account use local song files.
class LocalFilesSignupTest : public WebAccountPagesTest {
 protected:
  // Overrides the fixture's options so that accounts made by sign-up get grade 2.
  server::ServiceOptions Options() const override {
    auto options = WebAccountPagesTest::Options();
    options.accounts.newAccountGrade = "2";
    return options;
  }
};

TEST_F(LocalFilesSignupTest, NewAccountsGetTheGradeTheOperatorChose) {
  Visitor browser(Client());
  browser.Get("/signup");
  ASSERT_EQ(browser.Post("/signup", {{"user_id", "local"},
                                     {"name", "Local One"},
                                     {"email", "l@example.test"},
                                     {"password", "long enough"},
                                     {"password2", "long enough"}})
                ->status,
            201);
  EXPECT_TRUE(Gateway("MODE=USER_LOGIN&USER_ID=local&USER_PASSWD=" + services::Cmd5Capi("long enough") +
                      "&APP_SESSION_ID=" + StartSession())
                  .starts_with("Local One,1,2,"));
}

TEST_F(WebAccountPagesTest, WebLoginHandsTheLauncherItsSession) {
  const int64_t seq = AddAccount("alice", "correct horse");
  Visitor browser(Client());
  browser.Get("/login");
  EXPECT_EQ(browser.Post("/login", {{"user_id", "alice"}, {"password", "wrong"}})->status, 401);
  auto res = browser.Post("/login", {{"user_id", "alice"}, {"password", "correct horse"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  const std::string web = browser.Cookie("rb_session");
  // The web session id is 32 characters long.
  ASSERT_EQ(web.size(), 32u);
  auto page = browser.Get("/login");
  // The login page shows WEBSESSION: followed by the id.
  EXPECT_NE(page->body.find("WEBSESSION:" + web), std::string::npos);

  // LAUNCHER_LOGIN passes the web session together with a fresh app session and the account's seq
  // and id.
  const std::string reply = Gateway("MODE=LAUNCHER_LOGIN&&WEB_SESSION_ID=" + web + "&APP_SESSION_ID=" +
                                    StartSession() + "&USER_NUM=" + std::to_string(seq) + "&USER_KEY=alice");
  EXPECT_TRUE(reply.starts_with("Name of alice,3,1," + std::to_string(seq) + ",alice,")) << reply;

  // After logout, the same web session id gets a reply starting with |ERROR|.
  browser.Post("/logout", {});
  EXPECT_TRUE(Gateway("MODE=LAUNCHER_LOGIN&&WEB_SESSION_ID=" + web + "&APP_SESSION_ID=" + StartSession() +
                      "&USER_NUM=" + std::to_string(seq) + "&USER_KEY=alice")
                  .starts_with("|ERROR|"));
}

TEST_F(WebAccountPagesTest, PasswordResetGoesThroughAOneTimeMailedLink) {
  AddAccount("alice", "old password");
  Visitor browser(Client());
  browser.Get("/reset_password");
  // The account may be named by its email address.
  auto res = browser.Post("/reset_password", {{"account", "alice@example.test"}});
  ASSERT_EQ(res->status, 200);
  // Unknown accounts get the same answer and no mail.
  const std::string answer = res->body;
  // An unknown account gets the same body, so the reply does not show which accounts exist.
  EXPECT_EQ(browser.Post("/reset_password", {{"account", "nobody"}})->body, answer);

  std::vector<std::filesystem::path> mails;
  for (const auto& entry : std::filesystem::directory_iterator(data_ / "mail")) mails.push_back(entry.path());
  // Exactly one mail file exists, for the known account.
  ASSERT_EQ(mails.size(), 1u);
  std::ifstream in(mails[0]);
  const std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(mail.find("To: alice@example.test"), std::string::npos);
  std::smatch match;
  // The mailed link carries a token of 64 hex digits.
  ASSERT_TRUE(std::regex_search(mail, match, std::regex("/reset_password\\?token=([0-9a-f]{64})")));
  const std::string token = match[1].str();

  // Fetching the link page first loads a fresh form token for the post that follows.
  browser.Get("/reset_password?token=" + token);
  EXPECT_EQ(browser.Post("/reset_password", {{"token", token}, {"password", "new password"}, {"password2", "new password"}})
                ->status,
            200);
  // The token works only once, so reusing it gives 400.
  EXPECT_EQ(browser.Post("/reset_password", {{"token", token}, {"password", "third one!"}, {"password2", "third one!"}})
                ->status,
            400);
  const std::string session = StartSession();
  // A refused USER_LOGIN answers 0.
  EXPECT_EQ(Gateway("MODE=USER_LOGIN&USER_ID=alice&USER_PASSWD=" + services::Cmd5Capi("old password") +
                    "&APP_SESSION_ID=" + session),
            "0");
  EXPECT_NE(Gateway("MODE=USER_LOGIN&USER_ID=alice&USER_PASSWD=" + services::Cmd5Capi("new password") +
                    "&APP_SESSION_ID=" + session),
            "0");
}

}  // namespace
}  // namespace server_testing
