/*
 * Provides shared route helpers: plain-text replies, handlers wrapped with form parsing, bounded
 * decimal fields, and lookup in the gateway mode table.
 */
#include "server/RouteSupport.h"

#include <httplib.h>

#include "platform/Text.h"

namespace server {

void ReplyText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, kPlainText);
}

std::function<void(const httplib::Request&, httplib::Response&)> WithForm(FormHandler handler) {
  // The form is parsed once per request, so a handler never sees a malformed body.
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    const auto form = RequestForm::FromRequest(req);
    if (!form) return ReplyText(res, 400, "malformed form body\n");
    handler(req, *form, res);
  };
}

void RegisterGetPost(httplib::Server& http, const std::string& pattern, FormHandler handler) {
  // One wrapped handler serves both GET and POST, so both methods behave the same way.
  auto wrapped = WithForm(std::move(handler));
  http.Get(pattern, wrapped);
  http.Post(pattern, wrapped);
}

std::optional<int64_t> DecimalField(const RequestForm& form, const std::string& name, int64_t low, int64_t high) {
  const std::string text = platform::Trim(form.Get(name));
  // The limit of 18 digits keeps every accepted value below 10^18, well inside int64_t. For
  // example, " 042 " becomes 42, while an empty or missing field gives nullopt.
  if (text.empty() || text.size() > 18 || !platform::IsDecimalDigits(text) || text[0] == '-') return std::nullopt;
  const auto value = platform::ParseDecimal(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return *value;
}

bool GatewayModes::Dispatch(const std::string& mode, const httplib::Request& req, const RequestForm& form,
                            httplib::Response& res) const {
  const auto it = modes_.find(mode);
  // An unknown mode returns false and leaves the response untouched, so the caller chooses the
  // reply.
  if (it == modes_.end()) return false;
  it->second(req, form, res);
  return true;
}

}  // namespace server
