// Blocking multipart/form-data POST with file fields, upload progress and a
// cancel flag; used for song and recording uploads on worker threads.
//
// Body layout (bytes, fields in insertion order):
//   text field: "--" BOUNDARY CRLF
//               "Content-Disposition: form-data; name=\"<name>\"" CRLF CRLF <value> CRLF
//   file field: "--" BOUNDARY CRLF
//               "Content-Disposition: form-data; name=\"<name>\"; filename=\"<path>\"" CRLF
//               "Content-Type: application/octet-stream" CRLF CRLF <file bytes> CRLF
//   end:        "--" BOUNDARY "--" CR
// with BOUNDARY = "--MULTI-PARTS-FORM-DATA-BOUNDARY", so delimiter lines
// carry four leading dashes. A file that cannot be read contributes its part
// headers with empty content. The peer parses exactly this form.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services {

inline constexpr char kMultipartBoundary[] = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
// Progress message to the owner: before each piece (0, total), after each
// piece (bytes sent so far, 0).
inline constexpr uint32_t kUploadProgressMessage = 2135;

class GenericHTTPClient {
 public:
  enum class FieldKind { Text = 1, File = 2 };
  struct Field {
    std::string name;
    std::string value;  // a local path for files
    FieldKind kind;
  };
  struct ParsedUrl {
    std::string scheme;
    std::string host;
    int port = 80;
    std::string object;
  };
  using ProgressSink = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  void ClearFields() { fields_.clear(); }
  void AddTextField(const std::string& value, const std::string& name);
  void AddNumberField(const std::string& name, int value);
  void AddFileField(const std::string& path, const std::string& name);

  // An extra request header, "Name: value" (the gates send their cookies so).
  // A line that carries CR or LF is refused: it would start a header of its own.
  bool AddHeader(const std::string& line);
  void ClearHeaders() { headers_.clear(); }

  // True when the server answered 2xx with a non-empty body.
  bool Post(const std::string& url);

  const std::string& Reply() const { return reply_; }
  const std::string& ReplyHeaders() const { return replyHeaders_; }
  // errno-style code or curl code of the last failure; 0 after success.
  int LastError() const { return lastError_; }

  void SetProgressSink(ProgressSink sink) { progress_ = std::move(sink); }
  // May be set from another thread to stop an upload.
  void Cancel() { cancel_ = true; }
  bool Cancelled() const { return cancel_; }
  void SetUserAgent(std::string agent) { userAgent_ = std::move(agent); }
  void SetTimeouts(long connectMs, long totalMs) {
    connectTimeoutMs_ = connectMs;
    totalTimeoutMs_ = totalMs;
  }

  std::string BuildBody() const;
  static ParsedUrl ParseUrl(const std::string& url);

 private:
  static constexpr size_t kPieceBytes = 8192;
  static constexpr size_t kReplyLimit = 99999;

  struct Upload;
  static size_t ReadPiece(char* buffer, size_t size, size_t count, void* upload);
  static int CloseSocket(void* client, int socket);
  static size_t WriteReply(char* data, size_t size, size_t count, void* client);
  static size_t WriteHeader(char* data, size_t size, size_t count, void* client);

  std::vector<Field> fields_;
  std::vector<std::string> headers_;
  std::string reply_;
  std::string replyHeaders_;
  int lastError_ = 0;
  ProgressSink progress_;
  std::atomic<bool> cancel_{false};
  std::string userAgent_ = "RiffBox/1.0";
  long connectTimeoutMs_ = 10000;
  long totalTimeoutMs_ = 600000;
};

}  // namespace services
