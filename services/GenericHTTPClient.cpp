/*
 * Sends a multipart/form-data POST through libcurl and collects the reply. Fields from the Add*
 * calls are kept in insertion order, and Post turns them into one in-memory body with BuildBody,
 * reading each file field whole from disk. ReadPiece then feeds that body to libcurl in pieces of
 * at most kPieceBytes and reports progress as it goes. WriteReply and WriteHeader fill reply_ and
 * replyHeaders_, each capped at kReplyLimit bytes. The cancel_ flag is read by ReadPiece, by the
 * progress abort set in Post and by CloseSocket, so a cancel from another thread ends the transfer
 * at whatever stage it has reached.
 */
#include "services/GenericHTTPClient.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/Text.h"
#include "services/CurlHandle.h"

namespace services {

// Read state for one Post: body points at the string on Post's stack, and sent counts how many of
// its bytes libcurl has already taken.
struct GenericHTTPClient::Upload {
  GenericHTTPClient* client;
  const std::string* body;
  size_t sent = 0;
};

void GenericHTTPClient::AddTextField(const std::string& value, const std::string& name) {
  fields_.push_back({name, value, FieldKind::Text});
}

// The number goes out as its decimal text, as an ordinary text field.
void GenericHTTPClient::AddNumberField(const std::string& name, int value) {
  fields_.push_back({name, std::to_string(value), FieldKind::Text});
}

// Only the path is stored; the file is read when BuildBody runs, so its contents at Post time are
// what gets sent.
void GenericHTTPClient::AddFileField(const std::string& path, const std::string& name) {
  fields_.push_back({name, path, FieldKind::File});
}

// The whole body, file contents included, is assembled in memory before any byte is sent, because
// Post must announce its exact size up front.
std::string GenericHTTPClient::BuildBody() const {
  std::string body;
  for (const Field& field : fields_) {
    if (field.kind == FieldKind::Text) {
      body += platform::Format("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n", kMultipartBoundary,
                               field.name.c_str(), field.value.c_str());
      continue;
    }
    body += platform::Format(
        "--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n",
        kMultipartBoundary, field.name.c_str(), field.value.c_str());
    // A file that cannot be opened leaves the stream failed, so the loop adds nothing and the part
    // goes out empty.
    std::ifstream file(field.value, std::ios::binary);
    char piece[1024];
    while (file) {
      // The last read is short; gcount gives how many bytes it filled, so the final partial block
      // is kept and a read that fills nothing adds nothing.
      file.read(piece, sizeof(piece));
      body.append(piece, static_cast<size_t>(file.gcount()));
    }
    body += "\r\n";
  }
  body += "--";
  body += kMultipartBoundary;
  body += "--\r";
  return body;
}

GenericHTTPClient::ParsedUrl GenericHTTPClient::ParseUrl(const std::string& url) {
  ParsedUrl parsed;
  std::string rest = url;
  const size_t colon = url.find(':');
  // A scheme is taken only when the first colon is followed by a slash and comes before the first
  // slash, so the port colon in "host:81/x" is not read as a scheme; colon + 3 skips "://".
  if (colon != std::string::npos && colon + 1 < url.size() && url[colon + 1] == '/' &&
      url.find('/') > colon) {
    parsed.scheme = url.substr(0, colon);
    rest = url.substr(std::min(url.size(), colon + 3));
  } else {
    parsed.scheme = "http";
  }
  const size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  parsed.object = slash == std::string::npos ? std::string() : rest.substr(slash);
  const size_t portColon = hostPort.find(':');
  // The default port follows the scheme and is replaced only when the host part names a port of
  // its own.
  parsed.port = platform::EqualsIgnoreCaseAscii(parsed.scheme, "https") ? 443 : 80;
  if (portColon != std::string::npos) {
    parsed.port = static_cast<int>(platform::ParseLeadingInt(hostPort.substr(portColon + 1)));
    hostPort.resize(portColon);
  }
  parsed.host = hostPort;
  return parsed;
}

// Each call copies at most kPieceBytes: a 20000-byte body read through 16384-byte buffers goes out
// as 8192, 8192 and 3616 bytes, and the next call's 0 tells libcurl the body is complete.
size_t GenericHTTPClient::ReadPiece(char* buffer, size_t size, size_t count, void* opaque) {
  auto* upload = static_cast<Upload*>(opaque);
  GenericHTTPClient* client = upload->client;
  // Aborting here makes curl_easy_perform fail, so Post returns false with that code in
  // lastError_.
  if (client->cancel_) return CURL_READFUNC_ABORT;
  const size_t left = upload->body->size() - upload->sent;
  const size_t piece = std::min({left, size * count, kPieceBytes});
  if (piece == 0) return 0;
  // The total is sent again before every piece, not only once, followed by the running count after
  // the copy.
  if (client->progress_) client->progress_(kUploadProgressMessage, 0, static_cast<intptr_t>(upload->body->size()));
  std::memcpy(buffer, upload->body->data() + upload->sent, piece);
  upload->sent += piece;
  if (client->progress_) client->progress_(kUploadProgressMessage, upload->sent, 0);
  return piece;
}

int GenericHTTPClient::CloseSocket(void* opaque, curl_socket_t socket) {
  const auto* client = static_cast<const GenericHTTPClient*>(opaque);
  if (client->cancel_) {
    // A cancelled upload is reset, not closed: a close would still deliver
    // what waits in the socket buffers (often the whole rest of the file),
    // and the server would store the song the user has just cancelled.
    const linger reset{1, 0};
    (void)setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  return close(socket);
}

// Bytes past kReplyLimit are dropped, but the full count is still returned, because returning less
// would make libcurl end the transfer with a write error.
size_t GenericHTTPClient::WriteReply(char* data, size_t size, size_t count, void* opaque) {
  auto* client = static_cast<GenericHTTPClient*>(opaque);
  const size_t room = kReplyLimit - std::min(kReplyLimit, client->reply_.size());
  client->reply_.append(data, std::min(room, size * count));
  return size * count;
}

size_t GenericHTTPClient::WriteHeader(char* data, size_t size, size_t count, void* opaque) {
  auto* client = static_cast<GenericHTTPClient*>(opaque);
  // The same cap as WriteReply, kept separately for the header text.
  const size_t room = kReplyLimit - std::min(kReplyLimit, client->replyHeaders_.size());
  client->replyHeaders_.append(data, std::min(room, size * count));
  return size * count;
}

// Example: "Cookie: a=b" is kept; "Cookie" (no colon) and a line with an embedded CR LF are both
// refused, and nothing is stored.
bool GenericHTTPClient::AddHeader(const std::string& line) {
  if (line.find_first_of("\r\n") != std::string::npos || line.find(':') == std::string::npos) return false;
  headers_.push_back(line);
  return true;
}

bool GenericHTTPClient::Post(const std::string& url) {
  // Each call starts from an empty reply and error, so Reply, ReplyHeaders and LastError describe
  // only this request.
  reply_.clear();
  replyHeaders_.clear();
  lastError_ = 0;
  const ParsedUrl parsed = ParseUrl(url);
  // The address is rebuilt with an explicit port, and an empty object becomes "/".
  const std::string address =
      parsed.scheme + "://" + parsed.host + ":" + std::to_string(parsed.port) + (parsed.object.empty() ? "/" : parsed.object);
  const std::string body = BuildBody();

  CurlHandle curl;
  if (!curl) {
    lastError_ = CURLE_FAILED_INIT;
    return false;
  }
  // The boundary in Content-Type must match the one BuildBody writes; the empty "Expect:" line
  // keeps libcurl from sending Expect: 100-continue and waiting for the server's go-ahead before
  // the body.
  CurlHeaders headers({std::string("Content-Type: multipart/form-data; boundary=") + kMultipartBoundary, "Expect:"});
  for (const std::string& line : headers_) headers.Append(line);
  Upload upload{this, &body};
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  // HTTP/1.0 has no chunked transfer encoding, so the size set on the next line is what tells the
  // server where the body ends.
  curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &ReadPiece);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteReply);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &WriteHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, this);
  curl.SetTimeouts(connectTimeoutMs_, totalTimeoutMs_);
  // The body may sit whole in the socket buffers while the peer is slow to
  // take it or to answer; no more pieces are read then, so a cancel must
  // also end the transfer from the progress callback.
  curl.AbortWhen(&cancel_);
  // Every socket libcurl closes for this handle passes through CloseSocket, which resets it
  // instead when a cancel has been requested.
  curl_easy_setopt(curl.get(), CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
  curl_easy_setopt(curl.get(), CURLOPT_CLOSESOCKETDATA, this);

  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) {
    lastError_ = code;
    return false;
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An error page is not an answer: callers read any non-"0" body as stored.
  if (status < 200 || status > 299) {
    lastError_ = static_cast<int>(status);
    return false;
  }
  // A 2xx answer with an empty body also returns false, with lastError_ left at 0.
  return !reply_.empty();
}

}  // namespace services
