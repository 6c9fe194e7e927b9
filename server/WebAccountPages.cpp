/*
 * Serves the account web pages. Each is a form rendered on the server and posted back with a CSRF
 * value that is checked before anything else. Signup validates the fields, hashes the client-style
 * password digest and creates the account. Login delegates the check to AccountRoutes, then starts
 * a web session whose id travels in a cookie that WebUser reads back. Password reset stores only a
 * token's hash, writes the link as a mail file, and spends the token when the new password is set.
 */
#include "server/WebAccountPages.h"

#include <httplib.h>
#include <sodium.h>

#include <array>
#include <fstream>

#include "platform/Text.h"
#include "server/HtmlPage.h"
#include "server/PasswordHash.h"
#include "server/SafePath.h"
#include "server/SessionIds.h"

namespace server {

namespace {

// Accepts 3 to 20 characters, each an ASCII letter, digit, '_', '.' or '-'; for example, "bob.k"
// passes while "ab" and "bob k" fail.
bool ValidUserId(const std::string& id) {
  if (id.size() < 3 || id.size() > 20 || id == "0") return false;
  return id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-") ==
         std::string::npos;
}

// Length is counted in UTF-16 units, up to 40. Bytes below 0x20, DEL and commas are refused, while
// bytes from 0x80 up pass, so UTF-8 names are allowed.
bool ValidName(const std::string& name) {
  if (name.empty() || platform::Utf16Length(name) > 40) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == ',' || c == 0x7f) return false;
  }
  return true;
}

// A loose shape check: at most 120 bytes, an '@' with something on both sides of the first one,
// and no whitespace, angle brackets or quotes. "a@b" passes; "@b" and "a@" fail.
bool ValidEmail(const std::string& email) {
  const size_t at = email.find('@');
  return email.size() <= 120 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
         email.find_first_of(" \t\r\n<>\"'") == std::string::npos;
}

std::string ErrorLine(const std::string& error) {
  return error.empty() ? std::string() : "<p class=\"error\" role=\"alert\">" + HtmlEscape(error) + "</p>";
}

// Only value is escaped. Label, name, type and extra go in as written, so callers must pass
// literal markup.
std::string Field(const char* label, const char* name, const char* type, const std::string& value = {},
                  const char* extra = "") {
  return std::string("<label for=\"") + name + "\">" + label + "</label><input id=\"" + name + "\" name=\"" + name +
         "\" type=\"" + type + "\" value=\"" + HtmlEscape(value) + "\" " + extra + ">";
}

// 303 makes the browser fetch the target with GET, so reloading the next page does not post the
// form again.
void Redirect(httplib::Response& res, const std::string& to) {
  res.status = 303;
  res.set_header("Location", to);
}

}  // namespace

// Takes a 32-byte unkeyed BLAKE2b digest. Its hex form needs 64 characters plus the terminator,
// hence 65.
std::string TokenHash(const std::string& token) {
  std::array<unsigned char, 32> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  std::array<char, 65> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return hex.data();
}

WebAccountPages::WebAccountPages(AccountStore& store, AccountRoutes& logins, const AccountPolicy& policy,
                                 ServiceClock clock, std::filesystem::path mailFolder, ServiceLog& log)
    : store_(store),
      logins_(logins),
      policy_(policy),
      clock_(std::move(clock)),
      mailFolder_(std::move(mailFolder)),
      log_(log) {}

// Requires the cookie, a web session found with now minus webSessionSeconds as the age cutoff, and
// the account that session names; any missing step gives nullopt.
std::optional<Account> WebAccountPages::WebUser(const httplib::Request& req) {
  const std::string id = CookieValue(req, kWebSessionCookie);
  if (id.empty()) return std::nullopt;
  const auto session = store_.FindWebSession(id, clock_() - policy_.webSessionSeconds);
  if (!session) return std::nullopt;
  return store_.FindAccountBySeq(session->userSeq);
}

void WebAccountPages::Register(httplib::Server& http) {
  http.Get("/signup", [this](const httplib::Request& req, httplib::Response& res) { SignupForm(req, res, "", nullptr); });
  // Posts go through WithForm, which hands each handler the parsed RequestForm.
  http.Post("/signup", WithForm([this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
              Signup(req, form, res);
            }));
  http.Get("/login", [this](const httplib::Request& req, httplib::Response& res) { LoginForm(req, res, ""); });
  http.Post("/login", WithForm([this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
              Login(req, form, res);
            }));
  http.Post("/logout", WithForm([this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
              if (!CsrfMatches(req, form.Get(kCsrfField))) return ReplyPage(res, 403, "Log out", "<p>Please try again.</p>");
              // Only a post carrying the page's CSRF value ends the session. The cookie is then
              // expired with Max-Age=0 and the browser is sent back to the login page.
              store_.EndWebSession(CookieValue(req, kWebSessionCookie));
              res.set_header("Set-Cookie", std::string(kWebSessionCookie) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
              Redirect(res, "/login");
            }));
  // GET also takes a RequestForm, so ResetForm can read the token that the mailed link carries as
  // ?token=.
  http.Get("/reset_password", WithForm([this](const httplib::Request& req, const RequestForm& form,
                                              httplib::Response& res) { ResetForm(req, form, res); }));
  http.Post("/reset_password", WithForm([this](const httplib::Request& req, const RequestForm& form,
                                               httplib::Response& res) { Reset(req, form, res); }));
}

void WebAccountPages::SignupForm(const httplib::Request& req, httplib::Response& res, const std::string& error,
                                 const RequestForm* previous) {
  // After an error, previous refills the id, name and e-mail fields; password fields always start
  // empty.
  auto value = [previous](const char* name) { return previous ? previous->Get(name) : std::string(); };
  std::string body = ErrorLine(error) + "<form method=\"post\" action=\"/signup\">" + CsrfField(req, res) +
                     Field("User id (3 to 20 letters, digits, . _ -)", "user_id", "text", value("user_id"),
                           "required autocomplete=\"username\"") +
                     Field("Display name", "name", "text", value("name"), "required") +
                     Field("E-mail", "email", "email", value("email"), "required autocomplete=\"email\"") +
                     Field("Password (at least 8 characters)", "password", "password", "",
                           "required autocomplete=\"new-password\"") +
                     Field("Password again", "password2", "password", "", "required autocomplete=\"new-password\"") +
                     "<button type=\"submit\">Create account</button></form>";
  // Answers 400 when showing an error, so a rejected post is not reported as a success.
  ReplyPage(res, error.empty() ? 200 : 400, "Sign up", body);
}

void WebAccountPages::Signup(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  if (!CsrfMatches(req, form.Get(kCsrfField))) return SignupForm(req, res, "The form has expired; please send it again.", &form);
  // Every field is trimmed except the password, which is used exactly as typed.
  const std::string userId = platform::Trim(form.Get("user_id"));
  const std::string name = platform::Trim(form.Get("name"));
  const std::string email = platform::Trim(form.Get("email"));
  const std::string password = form.Get("password");
  if (!ValidUserId(userId)) return SignupForm(req, res, "The user id must be 3 to 20 letters, digits, '.', '_' or '-'.", &form);
  if (!ValidName(name)) return SignupForm(req, res, "Please give a display name of up to 40 characters (no commas).", &form);
  if (!ValidEmail(email)) return SignupForm(req, res, "Please give a valid e-mail address.", &form);
  // Requires at least 8 UTF-16 units and at most 200 bytes. For example, a 4-character Hangul
  // password has 4 units (12 UTF-8 bytes) and is refused as too short.
  if (platform::Utf16Length(password) < 8 || password.size() > 200) {
    return SignupForm(req, res, "The password must have at least 8 characters.", &form);
  }
  if (password != form.Get("password2")) return SignupForm(req, res, "The two passwords differ.", &form);
  Account account;
  account.userId = userId;
  account.name = name;
  account.email = email;
  account.level = 1;
  account.grade = policy_.newAccountGrade;
  // Hashes the digest the client program would send rather than the raw password, so a login that
  // sends that digest is checked against the same value.
  account.passwordHash = HashPassword(ClientPasswordDigest(password), policy_.hashCost);
  // An empty hash means hashing failed; 503 asks for a retry before any account is created.
  if (account.passwordHash.empty()) return ReplyPage(res, 503, "Sign up", "<p>Please try again in a moment.</p>");
  const auto seq = store_.CreateAccount(account, clock_());
  // A nullopt from CreateAccount is reported as a taken user id.
  if (!seq) return SignupForm(req, res, "That user id is taken.", &form);
  log_.Write(LogLevel::Info, "new account " + std::to_string(*seq));
  ReplyPage(res, 201, "Welcome",
            "<p>Your account <strong>" + HtmlEscape(userId) +
                "</strong> is ready. Log in with it in RiffBox, or <a href=\"/login\">on the web site</a>.</p>");
}

void WebAccountPages::LoginForm(const httplib::Request& req, httplib::Response& res, const std::string& error) {
  // With no error and a live web session, the page shows the launcher values and a logout form
  // instead of the login form.
  if (error.empty()) {
    if (const auto user = WebUser(req)) {
      const std::string session = CookieValue(req, kWebSessionCookie);
      std::string body = "<p>Logged in as <strong>" + HtmlEscape(user->name) + "</strong>.</p>" +
                         "<p>To start RiffBox with this login, start it with:</p><pre>USERSEQ:" +
                         std::to_string(user->userSeq) + " USERID:" + HtmlEscape(user->userId) +
                         " WEBSESSION:" + HtmlEscape(session) + "</pre><p><a href=\"/user/" +
                         std::to_string(user->userSeq) + "\">Your songs</a></p>" +
                         "<form method=\"post\" action=\"/logout\">" + CsrfField(req, res) +
                         "<button type=\"submit\">Log out</button></form>";
      return ReplyPage(res, 200, "Log in", body);
    }
  }
  std::string body = ErrorLine(error) + "<form method=\"post\" action=\"/login\">" + CsrfField(req, res) +
                     Field("User id", "user_id", "text", "", "required autocomplete=\"username\"") +
                     Field("Password", "password", "password", "", "required autocomplete=\"current-password\"") +
                     "<button type=\"submit\">Log in</button></form>"
                     "<p><a href=\"/reset_password\">Forgot your password?</a> "
                     "<a href=\"/signup\">Create an account</a></p>";
  ReplyPage(res, error.empty() ? 200 : 401, "Log in", body);
}

void WebAccountPages::Login(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  if (!CsrfMatches(req, form.Get(kCsrfField))) return LoginForm(req, res, "The form has expired; please send it again.");
  Account account;
  // The user id is trimmed as at signup. The remote address also goes to CheckLogin, which may
  // answer Blocked.
  switch (logins_.CheckLogin(platform::Trim(form.Get("user_id")), ClientPasswordDigest(form.Get("password")),
                             req.remote_addr, account)) {
    case AccountRoutes::LoginResult::Blocked:
      return LoginForm(req, res, "Too many failed logins; please wait a while and try again.");
    case AccountRoutes::LoginResult::Refused:
      return LoginForm(req, res, "The user id or the password is wrong.");
    case AccountRoutes::LoginResult::Accepted:
      break;
  }
  // The cookie's Max-Age equals webSessionSeconds, the same span WebUser uses as its cutoff. The
  // redirect to /login then shows the logged-in page.
  const WebSession session = store_.StartWebSession(account.userSeq, clock_());
  res.set_header("Set-Cookie", std::string(kWebSessionCookie) + "=" + session.id +
                                   "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                                   std::to_string(policy_.webSessionSeconds));
  Redirect(res, "/login");
}

void WebAccountPages::ResetForm(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  // A token in the form selects the new-password form; the token is carried along in a hidden
  // field, escaped.
  const std::string token = form.Get("token");
  if (!token.empty()) {
    std::string body = "<form method=\"post\" action=\"/reset_password\">" + CsrfField(req, res) +
                       "<input type=\"hidden\" name=\"token\" value=\"" + HtmlEscape(token) + "\">" +
                       Field("New password (at least 8 characters)", "password", "password", "",
                             "required autocomplete=\"new-password\"") +
                       Field("New password again", "password2", "password", "", "required autocomplete=\"new-password\"") +
                       "<button type=\"submit\">Set password</button></form>";
    return ReplyPage(res, 200, "New password", body);
  }
  std::string body = "<form method=\"post\" action=\"/reset_password\">" + CsrfField(req, res) +
                     Field("User id or e-mail", "account", "text", "", "required") +
                     "<button type=\"submit\">Send me a reset link</button></form>";
  ReplyPage(res, 200, "Reset password", body);
}

void WebAccountPages::Reset(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  if (!CsrfMatches(req, form.Get(kCsrfField))) {
    return ReplyPage(res, 403, "Reset password", "<p class=\"error\">The form has expired; please go back and send it again.</p>");
  }
  const std::string token = form.Get("token");
  if (!token.empty()) {
    const std::string password = form.Get("password");
    // Checked before the token is taken, so a mistyped password keeps the link usable.
    if (platform::Utf16Length(password) < 8 || password.size() > 200 || password != form.Get("password2")) {
      return ReplyPage(res, 400, "New password",
                       "<p class=\"error\">The passwords must match and have at least 8 characters. "
                       "<a href=\"/reset_password?token=" + HtmlEscape(token) + "\">Try again</a></p>");
    }
    // The token is spent by the check itself, so a failed try needs a new link.
    const auto seq = store_.TakeResetToken(TokenHash(token), clock_() - policy_.resetTokenSeconds);
    if (!seq) return ReplyPage(res, 400, "New password", "<p class=\"error\">This link is no longer valid.</p>");
    const std::string hash = HashPassword(ClientPasswordDigest(password), policy_.hashCost);
    if (hash.empty()) return ReplyPage(res, 503, "New password", "<p>Please try again in a moment.</p>");
    store_.SetPasswordHash(*seq, hash);
    // Also clears the failed-login count kept under "user:" plus the user id, so earlier failures
    // no longer hold the account back.
    store_.ClearLoginFailures("user:" + store_.FindAccountBySeq(*seq)->userId);
    return ReplyPage(res, 200, "New password", "<p>Your password is changed. <a href=\"/login\">Log in</a></p>");
  }
  const std::string wanted = platform::Trim(form.Get("account"));
  auto account = store_.FindAccountById(wanted);
  // Looks up the user id first, and the e-mail only when the text contains '@'.
  if (!account && wanted.find('@') != std::string::npos) account = store_.FindAccountByEmail(wanted);
  if (account) {
    // The token is two session ids joined. Only its hash is stored, so the plain token appears
    // only in the mail file.
    const std::string fresh = NewSessionId() + NewSessionId();
    store_.AddResetToken(TokenHash(fresh), account->userSeq, clock_());
    // The link's host is taken from the request's Host header.
    const std::string host = req.get_header_value("Host");
    const std::string mail = "To: " + account->email + "\nSubject: RiffBox password reset\n\n" +
                             "Open this link within an hour to choose a new password:\nhttp://" + host +
                             "/reset_password?token=" + fresh + "\n";
    // The file name is the current clock value, the account number and 8 characters of a fresh
    // session id, shaped like <time>-42-<8 chars>.txt.
    const auto file = mailFolder_ / (std::to_string(clock_()) + "-" + std::to_string(account->userSeq) + "-" +
                                     NewSessionId().substr(0, 8) + ".txt");
    if (!WriteFileAtomically(file, mail)) log_.Write(LogLevel::Error, "cannot write reset mail " + file.string());
    std::error_code ignored;
    // Restricts the mail file to owner read and write; an error here is ignored.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ignored);
  }
  // The same answer either way: the page does not tell which accounts exist.
  ReplyPage(res, 200, "Reset password",
            "<p>If that account exists, a reset link is on its way to its e-mail address.</p>");
}

}  // namespace server
