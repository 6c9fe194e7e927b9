// The fields of a request, from the URL query and from the body.
//
// The program posts most requests form-encoded with its values inserted
// unescaped, and its multipart uploads end with a lone CR after the closing
// delimiter, which the HTTP library's own parsers refuse (multipart) or cap
// at 8 KiB (form bodies). The service therefore keeps every POST body raw
// (KeepRawBody, before routing) and reads the fields here:
//
//   application/x-www-form-urlencoded  name=value&...  ('+' is a space, %XX a byte)
//   multipart/form-data; boundary=B    "--B" CRLF headers CRLF CRLF content
//                                      (CRLF "--B" CRLF headers ...)* CRLF "--B--"
//                                      then CR, CRLF or nothing
// A part's headers must name the field (Content-Disposition name="...");
// "filename" marks a file field. Anything else is a malformed body.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace server {

struct FormFile {
  std::string fileName;  // as the client sent it (a local path); never used as a path
  std::string content;
};

class RequestForm {
 public:
  // nullopt when the body claims a form type but does not parse.
  static std::optional<RequestForm> FromRequest(const httplib::Request& req);

  // The first value of a field; body fields win over query fields.
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const;
  const FormFile* File(const std::string& name) const;
  const std::map<std::string, FormFile>& files() const { return files_; }

  void Set(const std::string& name, std::string value) { fields_[name] = std::move(value); }

 private:
  std::map<std::string, std::string> fields_;
  std::map<std::string, FormFile> files_;
};

// Before routing: hides a form body's type from the HTTP library so that the
// body reaches the handler unparsed; RequestForm reads the original type.
void KeepRawBody(httplib::Request& req);

// name=value pairs, percent-decoded; the first value of a name is kept.
std::map<std::string, std::string> ParseUrlEncoded(std::string_view text);
std::string PercentDecode(std::string_view text, bool plusIsSpace);
std::string PercentEncode(std::string_view text);

struct MultipartFields {
  std::map<std::string, std::string> fields;
  std::map<std::string, FormFile> files;
};
// nullopt for a malformed body. The boundary is the Content-Type parameter.
std::optional<MultipartFields> ParseMultipart(std::string_view body, std::string_view boundary);

}  // namespace server
