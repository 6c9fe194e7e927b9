/*
 * Builds the site's HTML replies: escapes text, wraps a body in a common page with styles and
 * navigation, and sets security headers. It also reads cookies and handles the double-submit CSRF
 * token: CsrfField places the same token in a cookie and a hidden form field, and CsrfMatches
 * later checks that the submitted field equals the cookie.
 */
#include "server/HtmlPage.h"

#include <httplib.h>

#include "platform/Text.h"
#include "server/PasswordHash.h"
#include "server/SessionIds.h"

namespace server {

// Escapes the five characters that are special in HTML text and attribute values. Example: a<"b"
// becomes a&lt;&quot;b&quot;.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlPage(std::string_view title, std::string_view body) {
  std::string page =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>";
  page += HtmlEscape(title);
  page +=
      " - RiffBox</title><style>"
      "body{font-family:sans-serif;max-width:44rem;margin:2rem auto;padding:0 1rem;line-height:1.5;color:#222}"
      "label{display:block;margin:.6rem 0 .2rem}input{font-size:1rem;padding:.3rem;width:100%;max-width:22rem}"
      "button{font-size:1rem;padding:.4rem 1rem;margin-top:1rem}.error{color:#a00}nav a{margin-right:1rem}"
      "</style></head><body><nav><a href=\"/\">RiffBox</a><a href=\"/zb/contest_list.php\">Contests</a>"
      "<a href=\"/Guide/Intro/\">Guide</a><a href=\"/login\">Log in</a><a href=\"/signup\">Sign up</a></nav><main><h1>";
  page += HtmlEscape(title);
  page += "</h1>\n";
  // The body is inserted unescaped, so callers must escape any user text they put into it.
  page += body;
  page += "\n</main></body></html>\n";
  return page;
}

void ReplyPage(httplib::Response& res, int status, std::string_view title, std::string_view body) {
  res.status = status;
  // Allows resources only from the same origin, plus inline styles because the page carries its
  // own style block.
  res.set_header("Content-Security-Policy", "default-src 'self'; style-src 'unsafe-inline'");
  res.set_header("X-Frame-Options", "DENY");
  res.set_content(HtmlPage(title, body), "text/html; charset=utf-8");
}

// Splits the header on ';' and trims each pair. The first pair whose name matches wins. Example:
// "a=1; sid=xy=z" with name sid gives "xy=z". Returns empty when the header or the name is
// missing.
std::string CookieValue(const httplib::Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    const std::string_view pair = platform::TrimView(std::string_view(header).substr(start, end - start));
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    start = end + 1;
  }
  return {};
}

std::string CsrfField(const httplib::Request& req, httplib::Response& res) {
  std::string token = CookieValue(req, kCsrfCookie);
  // A cookie that is not exactly 32 characters long is replaced by a fresh one. A valid cookie is
  // reused, so all forms share one token.
  if (token.size() != 32) {
    token = NewSessionId();
    res.set_header("Set-Cookie", std::string(kCsrfCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
  }
  return std::string("<input type=\"hidden\" name=\"") + kCsrfField + "\" value=\"" + token + "\">";
}

bool CsrfMatches(const httplib::Request& req, const std::string& formValue) {
  const std::string cookie = CookieValue(req, kCsrfCookie);
  // A missing or malformed cookie fails even when the form value is also empty. The comparison
  // itself is done by SameSecret.
  return cookie.size() == 32 && SameSecret(cookie, formValue);
}

}  // namespace server
