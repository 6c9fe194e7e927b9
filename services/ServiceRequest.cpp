/*
 * Sends blocking, form-encoded POSTs through libcurl to the configured message server or a host
 * the caller names, and shapes what comes back. SplitServiceUrl cuts the request url into path and
 * body. Send builds the address and headers, caps the reply size and retries while the connection
 * is refused. It turns a size fault, a transport error or a non-200 status into nullopt, logging
 * and showing some of them through the context's reporter. ServiceRequest then re-encodes the
 * bytes as UTF-8 and strips leading white space, while ServiceRequestBytes keeps them raw. Both
 * treat a reply that carries a script warning as a failure.
 */
#include "services/ServiceRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <thread>

#include "platform/Crypto.h"
#include "platform/Text.h"
#include "services/CurlHandle.h"
#include "services/ServiceDefaults.h"

namespace services {

// Send sets this to 1 when a send starts, and to 0 when the send fails before an HTTP status is
// read.
std::atomic<int> g_serviceRequestInFlight{0};

// Only the first "?" splits, so later ones stay in the body. For example, "save.qln?a=1&b=2" gives
// object "save.qln" and body "a=1&b=2", and a url without "?" gives an empty body.
// "/x/Gateway.php?m=1" gives object "Gateway.php".
SplitUrl SplitServiceUrl(const std::string& url) {
  SplitUrl split;
  const size_t question = url.find('?');
  split.object = url.substr(0, question);
  if (question != std::string::npos) split.body = url.substr(question + 1);
  if (split.object.find("Gateway.php") != std::string::npos) split.object = "Gateway.php";
  return split;
}

// Only the exact site area "0" selects the first agent string; any other value, the empty one
// included, selects the second.
const char* ServiceUserAgent(const std::string& siteArea) {
  return siteArea == "0" ? "RIFFBOX MSG Module" : "RIFFBOX_ENG MSG Module";
}

// The hash is taken over the CP949 bytes, not UTF-8, so text with non-ASCII characters gets a
// different digest than its UTF-8 form would.
std::string Cmd5Capi(const std::string& text) { return platform::Md5Hex(platform::Utf8ToCp949(text)); }

namespace {

// There are up to six attempts in all (the first plus five retries), so the pauses add up to at
// most one second.
constexpr int kConnectRetries = 5;
constexpr std::chrono::milliseconds kConnectRetryPause{200};

// Sends the request; nullopt when it failed (already reported).
std::optional<std::string> Send(const ServiceContext& context, const std::string& url, int tag,
                                const ServiceTarget& target) {
  g_serviceRequestInFlight = 1;
  const std::string host = target.useGivenHost ? target.host : context.messageServer.host;
  const int port = target.useGivenHost ? target.port : context.messageServer.port;
  const SplitUrl split = SplitServiceUrl(url);

  std::string object = split.object;
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  const std::string address = "http://" + host + ":" + std::to_string(port) + object;

  CurlHandle curl;
  if (!curl) {
    g_serviceRequestInFlight = 0;
    return std::nullopt;
  }
  const std::string contentType = "Content-Type: application/x-www-form-urlencoded";
  const std::string agent = std::string("User-Agent: ") + ServiceUserAgent(context.siteArea);
  // The empty "Expect:" header stops libcurl from sending "Expect: 100-continue" and waiting for
  // an interim answer on larger bodies.
  CurlHeaders headers({contentType, agent, "Expect:"});
  std::string reply;
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  // libcurl keeps only the pointer, so `split` must stay alive until curl_easy_perform returns,
  // which it does as a local of this function.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, split.body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(split.body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl.SetTimeouts(context.connectTimeoutMs, context.totalTimeoutMs);
  if (target.abort != nullptr) curl.AbortWhen(target.abort);
  // Five connect retries, as the message client always made them: a server
  // that is restarting answers the next attempt.
  CURLcode code = CURLE_COULDNT_CONNECT;
  // Only CURLE_COULDNT_CONNECT leads to another attempt; success and every other error end the
  // loop. The abort flag is checked before each attempt, and when it is already set before the
  // first, code stays CURLE_COULDNT_CONNECT and the send fails.
  for (int attempt = 0; attempt <= kConnectRetries; ++attempt) {
    if (target.abort != nullptr && target.abort->load()) break;
    if (attempt > 0) std::this_thread::sleep_for(kConnectRetryPause);
    // Clearing the reply and re-arming the collector each time keeps anything from an earlier
    // attempt out of the reply.
    reply.clear();
    curl.CollectBody(&reply, kServiceReplyLimit);
    code = curl_easy_perform(curl.get());
    if (code != CURLE_COULDNT_CONNECT) break;
  }
  // The size fault is tested before the transport code, so an oversized reply gets its logged line
  // instead of falling into the silent transport-error branch below.
  if (curl.BodyFaultAfter(code) != CurlHandle::BodyFault::None) {
    // A reply larger than any this program asks for: refused like a broken one.
    g_serviceRequestInFlight = 0;
    if (context.reporter)
      context.reporter->AppendRequestLog(
          platform::Format("%s %d : reply of %lld bytes refused\n", url.c_str(), tag, curl.LastBodyAsked()));
    return std::nullopt;
  }
  if (code != CURLE_OK) {
    // The request never completed (refused, silent, cut short): no message,
    // the caller sees an empty reply.
    g_serviceRequestInFlight = 0;
    return std::nullopt;
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // A non-200 status is logged with the url, the tag and the status, and is shown as service error
  // 1003 with the status as its state.
  if (status != 200) {
    if (context.reporter) {
      context.reporter->AppendRequestLog(platform::Format("%s %d : %ld : 0x%x\n", url.c_str(), tag, status, 0));
      context.reporter->ShowServiceError("", 1003, static_cast<int>(status));
    }
    return std::nullopt;
  }
  return reply;
}

}  // namespace

std::string ServiceRequest(const ServiceContext& context, const std::string& url, int tag,
                           const ServiceTarget& target) {
  std::optional<std::string> bytes = Send(context, url, tag, target);
  if (!bytes) return {};
  // Normalise to valid UTF-8 so nothing downstream meets broken sequences.
  std::string text = platform::Utf16ToUtf8(platform::Utf8ToUtf16(*bytes));
  // For example, "\r\n 1|ok" becomes "1|ok", and a reply made only of white space becomes "".
  const size_t first = text.find_first_not_of(" \t\r\n");
  text = first == std::string::npos ? std::string() : text.substr(first);
  // The warning test runs on the normalised, stripped text, and the caller then gets "", the same
  // as for any other failure.
  if (text.find("<b>Warning</b>") != std::string::npos) return {};
  return text;
}

std::optional<std::string> ServiceRequestBytes(const ServiceContext& context, const std::string& url, int tag,
                                               const ServiceTarget& target) {
  std::optional<std::string> bytes = Send(context, url, tag, target);
  // The bytes are not re-encoded because they may be binary; only the warning marker is searched
  // for.
  if (!bytes || bytes->find("<b>Warning</b>") != std::string::npos) return std::nullopt;
  return bytes;
}

}  // namespace services
