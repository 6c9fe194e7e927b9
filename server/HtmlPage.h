// Server-rendered pages of the web site: escaping, the page frame, and the
// double-submit token every form carries (a random value in an HttpOnly,
// SameSite=Strict cookie and in a hidden field; a POST whose two copies
// differ is refused).
#pragma once

#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace server {

std::string HtmlEscape(std::string_view text);

// A whole page; `body` is HTML already escaped where needed.
std::string HtmlPage(std::string_view title, std::string_view body);
void ReplyPage(httplib::Response& res, int status, std::string_view title, std::string_view body);

inline constexpr const char* kCsrfCookie = "rb_form";
inline constexpr const char* kCsrfField = "csrf_token";
inline constexpr const char* kWebSessionCookie = "rb_session";

// The request's cookie value ("" when missing).
std::string CookieValue(const httplib::Request& req, std::string_view name);

// The hidden field for a form on this response (sets the cookie when the
// request has none).
std::string CsrfField(const httplib::Request& req, httplib::Response& res);
bool CsrfMatches(const httplib::Request& req, const std::string& formValue);

}  // namespace server
