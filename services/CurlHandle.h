// Small owners for libcurl handles, so every exit path releases them.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <initializer_list>
#include <string>

namespace services {

class CurlHandle {
 public:
  CurlHandle();
  ~CurlHandle();
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;

  CURL* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Connect and whole-transfer limits; also stops a transfer that stalls.
  void SetTimeouts(long connectMs, long totalMs);
  // Appends the response body to *body.
  void CollectBody(std::string* body);
  // Ends any transfer (within about a second, even a silent one) once *flag
  // is set; the flag must outlive the handle's transfers.
  void AbortWhen(const std::atomic<bool>* flag);

 private:
  CURL* handle_;
};

class CurlHeaders {
 public:
  CurlHeaders(std::initializer_list<std::string> lines);
  ~CurlHeaders();
  CurlHeaders(const CurlHeaders&) = delete;
  CurlHeaders& operator=(const CurlHeaders&) = delete;
  void Append(const std::string& line);
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace services
