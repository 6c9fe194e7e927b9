// Small owners for libcurl handles, so every exit path releases them.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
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
  // Appends the response body to *body, at most `limit` bytes: a larger
  // announced Content-Length is refused before any byte is kept, and a body
  // that grows past the limit (or cannot be allocated) ends the transfer
  // with CURLE_WRITE_ERROR / CURLE_FILESIZE_EXCEEDED. Reset on each call.
  void CollectBody(std::string* body, size_t limit);
  // Why the last collected body was cut off, if it was, given the code the
  // transfer ended with.
  enum class BodyFault { None, TooLarge, OutOfMemory };
  BodyFault BodyFaultAfter(CURLcode code);
  // How many bytes the refused body asked for (announced or reached).
  long long LastBodyAsked() const { return sink_.asked; }
  // Ends any transfer (within about a second, even a silent one) once *flag
  // is set; the flag must outlive the handle's transfers.
  void AbortWhen(const std::atomic<bool>* flag);

 private:
  struct BodySink {
    CURL* curl = nullptr;
    std::string* body = nullptr;
    size_t limit = 0;
    BodyFault fault = BodyFault::None;
    long long asked = 0;
    long long announced = -1;
  };
  static size_t AppendBounded(char* data, size_t size, size_t count, void* sink);
  static size_t NoteHeader(char* data, size_t size, size_t count, void* sink);

  CURL* handle_;
  BodySink sink_;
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
