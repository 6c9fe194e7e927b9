// Blocking, form-encoded HTTP POST to the message server (or a given host).
//
// url = object + "?" + body. An object containing "Gateway.php" is posted to
// exactly "Gateway.php" at the server root. Replies are UTF-8; leading white
// space is stripped and a reply carrying a server-side script warning
// ("<b>Warning</b>") counts as empty. Every caller treats an empty reply as
// failure.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "services/ServiceContext.h"

namespace services {

struct ServiceTarget {
  std::string host;
  int port = 80;
  // false: the configured message server replaces host and port.
  bool useGivenHost = false;
  // When set, the request ends (within about a second) once the flag is
  // true: an owner going away need not wait for a silent server.
  const std::atomic<bool>* abort = nullptr;
};

// The reply text, or "" on any failure (reported as the rules say).
std::string ServiceRequest(const ServiceContext& context, const std::string& url, int tag,
                           const ServiceTarget& target = {});
// The raw reply bytes (binary song data), or nullopt on failure.
std::optional<std::string> ServiceRequestBytes(const ServiceContext& context, const std::string& url, int tag,
                                               const ServiceTarget& target = {});

// Object and body of a request url: split at the first "?", the gateway
// object rule applied.
struct SplitUrl {
  std::string object;
  std::string body;
};
SplitUrl SplitServiceUrl(const std::string& url);

// User-Agent header value by site area.
const char* ServiceUserAgent(const std::string& siteArea);

// MD5 of the text as code page 949 bytes, 32 lower-case hex digits.
std::string Cmd5Capi(const std::string& text);

}  // namespace services
