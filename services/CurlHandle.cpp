/*
 * Owns a libcurl easy handle and a header list so each is released with its owner, and adds
 * timeouts, an abort flag and a size-bounded body collector. CollectBody points the header and
 * write callbacks at one BodySink. NoteHeader records the announced length, AppendBounded appends
 * up to the limit and records why it refused, and BodyFaultAfter merges that with libcurl's own
 * refusal. Global libcurl setup runs once per process before the first handle.
 */
#include "services/CurlHandle.h"

#include <mutex>
#include <new>
#include <string_view>

#include "platform/Text.h"

namespace services {
namespace {

// libcurl calls this progress callback during transfers; a nonzero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int AbortWhenSet(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

void GlobalInitOnce() {
  static std::once_flag once;
  // call_once runs curl_global_init a single time even when handles are built on several threads
  // at once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHandle::CurlHandle() {
  GlobalInitOnce();
  handle_ = curl_easy_init();
  if (handle_) {
    // Worker threads must not get signals from name resolution time-outs.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  }
}

CurlHandle::~CurlHandle() {
  if (handle_) curl_easy_cleanup(handle_);
}

void CurlHandle::SetTimeouts(long connectMs, long totalMs) {
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, totalMs);
}

// libcurl calls this on the transfer's thread; nothing may throw out of it.
size_t CurlHandle::AppendBounded(char* data, size_t size, size_t count, void* opaque) {
  // Returning 0 instead of the byte count makes libcurl end the transfer with CURLE_WRITE_ERROR.
  auto* sink = static_cast<BodySink*>(opaque);
  const size_t bytes = size * count;
  // Checked on the first chunk only, so an announced length above the limit is refused even if
  // this chunk would fit.
  if (sink->body->empty()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > static_cast<curl_off_t>(sink->limit)) {
      sink->fault = BodyFault::TooLarge;
      sink->asked = announced;
      return 0;
    }
  }
  // The body never exceeds limit, so the subtraction cannot wrap. E.g. limit 1000, body 900 and a
  // 200-byte chunk: 200 > 100, so the chunk is refused with asked 1100.
  if (bytes > sink->limit - sink->body->size()) {
    sink->fault = BodyFault::TooLarge;
    sink->asked = static_cast<long long>(sink->body->size() + bytes);
    return 0;
  }
  // The catch keeps a failed allocation from throwing through libcurl.
  try {
    sink->body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    sink->fault = BodyFault::OutOfMemory;
    sink->asked = static_cast<long long>(sink->body->size() + bytes);
    return 0;
  }
  return bytes;
}

// Notes the announced length, for the report of a refused body (libcurl
// forgets it when it refuses the transfer itself).
size_t CurlHandle::NoteHeader(char* data, size_t size, size_t count, void* opaque) {
  // The header name is compared case-insensitively; the value is parsed from the text after the
  // colon. Returning the full size lets the transfer go on.
  auto* sink = static_cast<BodySink*>(opaque);
  const std::string_view line(data, size * count);
  constexpr std::string_view kName = "content-length:";
  if (line.size() > kName.size() && platform::ToLowerAscii(std::string(line.substr(0, kName.size()))) == kName)
    sink->announced = platform::ParseLeadingInt(line.substr(kName.size()));
  return size * count;
}

void CurlHandle::CollectBody(std::string* body, size_t limit) {
  // Each call resets fault, asked and announced, so a reused handle reports only its latest
  // transfer.
  sink_ = BodySink{handle_, body, limit, BodyFault::None, 0, -1};
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlHandle::NoteHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &sink_);
  // libcurl refuses an announced length above the limit before the body.
  curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlHandle::AppendBounded);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &sink_);
}

CurlHandle::BodyFault CurlHandle::BodyFaultAfter(CURLcode code) {
  // libcurl's own refusal of an announced length leaves the sink untouched, so it becomes TooLarge
  // here with the length NoteHeader saw.
  if (sink_.fault == BodyFault::None && code == CURLE_FILESIZE_EXCEEDED) {
    sink_.fault = BodyFault::TooLarge;
    sink_.asked = sink_.announced;
  }
  return sink_.fault;
}

void CurlHandle::AbortWhen(const std::atomic<bool>* flag) {
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &AbortWhenSet);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(flag));
  // libcurl calls the progress callback only when NOPROGRESS is 0.
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

CurlHeaders::CurlHeaders(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) list_ = curl_slist_append(list_, line.c_str());
}

CurlHeaders::~CurlHeaders() { curl_slist_free_all(list_); }

void CurlHeaders::Append(const std::string& line) {
  // When an append fails, the existing list is kept unchanged.
  if (curl_slist* grown = curl_slist_append(list_, line.c_str())) list_ = grown;
}

}  // namespace services
