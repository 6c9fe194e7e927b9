#include "services/CurlHandle.h"

#include <mutex>

namespace services {
namespace {

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

int AbortWhenSet(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

void GlobalInitOnce() {
  static std::once_flag once;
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

void CurlHandle::CollectBody(std::string* body) {
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, body);
}

void CurlHandle::AbortWhen(const std::atomic<bool>* flag) {
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &AbortWhenSet);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(flag));
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

CurlHeaders::CurlHeaders(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) list_ = curl_slist_append(list_, line.c_str());
}

CurlHeaders::~CurlHeaders() { curl_slist_free_all(list_); }

void CurlHeaders::Append(const std::string& line) {
  if (curl_slist* grown = curl_slist_append(list_, line.c_str())) list_ = grown;
}

}  // namespace services
