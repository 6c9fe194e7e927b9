// Helpers shared by the service's route families: plain-text replies, the
// request's form, decimal fields, and the table of Gateway.php modes that
// several families fill.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "server/RequestForm.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace server {

inline constexpr const char* kPlainText = "text/plain; charset=utf-8";
inline constexpr const char* kHtml = "text/html; charset=utf-8";

void ReplyText(httplib::Response& res, int status, const std::string& text);

using FormHandler = std::function<void(const httplib::Request&, const RequestForm&, httplib::Response&)>;

// Parses the request's form first; a malformed body gets 400.
std::function<void(const httplib::Request&, httplib::Response&)> WithForm(FormHandler handler);

// Registers the handler for GET and POST.
void RegisterGetPost(httplib::Server& http, const std::string& pattern, FormHandler handler);

// A field that must be decimal digits (optionally within [low, high]).
std::optional<int64_t> DecimalField(const RequestForm& form, const std::string& name, int64_t low = 0,
                                    int64_t high = INT64_MAX);

// The MODE values of /Gateway.php (and of the web site's /APP/Gateway.php).
class GatewayModes {
 public:
  void Add(const std::string& mode, FormHandler handler) { modes_[mode] = std::move(handler); }
  // False when the mode is unknown.
  bool Dispatch(const std::string& mode, const httplib::Request& req, const RequestForm& form,
                httplib::Response& res) const;

 private:
  std::map<std::string, FormHandler> modes_;
};

}  // namespace server
