/*
 * Reads a request's fields from its URL query and its raw body, and provides the percent-coding
 * helpers. KeepRawBody runs before routing: it moves a form body's Content-Type into a private
 * header so the HTTP library leaves the body unparsed. Later, RequestForm::FromRequest reads that
 * saved type, then decodes the body itself as either name=value pairs or multipart parts. Query
 * fields are read first and body fields overwrite them. Multipart file parts are kept apart from
 * plain fields.
 */
#include "server/RequestForm.h"

#include <httplib.h>

#include "platform/Text.h"

namespace server {

namespace {

// The original Content-Type is saved under this header, because the real one is replaced with a
// neutral type.
constexpr const char* kRawTypeHeader = "X-RiffBox-Form-Type";

// Returns -1 for a non-hex character, so PercentDecode leaves that '%' sequence as literal text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The match is case-insensitive and by prefix, so "Multipart/Form-Data; boundary=x" counts.
bool IsFormType(std::string_view type) {
  const std::string lower = platform::ToLowerAscii(type);
  return lower.starts_with("application/x-www-form-urlencoded") || lower.starts_with("multipart/form-data");
}

// The value of `key` in a header's "; key=value" parameters (quotes removed).
std::string HeaderParameter(std::string_view header, std::string_view key) {
  // Text before the first ';' (the disposition type or media type) is never taken as a parameter.
  // For `form-data; name="recfile0"; filename="C:\a.rbw"`, the key "name" gives recfile0; the
  // exact key comparison keeps "filename" from matching it.
  size_t pos = 0;
  while ((pos = header.find(';', pos)) != std::string_view::npos) {
    ++pos;
    std::string_view rest = platform::TrimView(header.substr(pos));
    const size_t eq = rest.find('=');
    // A segment with no '=' is skipped.
    if (eq == std::string_view::npos) continue;
    if (!platform::EqualsIgnoreCaseAscii(platform::TrimView(rest.substr(0, eq)), key)) continue;
    std::string_view value = rest.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
      // A quoted value runs to the next quote, or to the end of the header if no closing quote
      // follows.
      const size_t close = value.find('"', 1);
      return std::string(value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(platform::TrimView(value.substr(0, value.find(';'))));
  }
  return {};
}

// One part's headers (CRLF separated, no trailing blank line) -> name and
// optional file name. False when the part names no field.
bool ReadPartHeaders(std::string_view headers, std::string& name, std::optional<std::string>& fileName) {
  bool named = false;
  size_t start = 0;
  // Using `<=` lets the last line, which has no trailing CRLF, still be read; `end + 2` then steps
  // past the size and stops the loop.
  while (start <= headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        platform::EqualsIgnoreCaseAscii(platform::TrimView(line.substr(0, colon)), "Content-Disposition")) {
      const std::string_view value = line.substr(colon + 1);
      // The parameters start after the disposition type ("form-data").
      name = HeaderParameter(value, "name");
      named = !name.empty();
      // A "filename=" parameter marks a file part even when its value is empty, so `filename=""`
      // still counts as a file with an empty name.
      if (value.find("filename=") != std::string_view::npos) fileName = HeaderParameter(value, "filename");
    }
    start = end + 2;
  }
  return named;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '%' without two hex characters after it, such as "%4g" or a '%' at the end, is copied
    // unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += (c == '+' && plusIsSpace) ? ' ' : c;
  }
  return out;
}

// Only the unreserved characters A-Z a-z 0-9 - _ . ~ pass through; every other byte becomes %XX in
// uppercase hex. For example, a space becomes "%20" and byte 0xE9 becomes "%E9".
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // The cast to unsigned char keeps bytes of 0x80 and above non-negative, so they can index
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '_' || byte == '.' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::map<std::string, std::string> ParseUrlEncoded(std::string_view text) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    // Empty pairs, as in "a=1&&b=2", are skipped. A pair with no '=' gets an empty value.
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string name = PercentDecode(pair.substr(0, eq), true);
      const std::string value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
      // emplace keeps a name's first value when it repeats. A name that decodes to empty is
      // dropped.
      if (!name.empty()) fields.emplace(name, value);
    }
    start = end + 1;
  }
  return fields;
}

std::optional<MultipartFields> ParseMultipart(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  const std::string separator = "\r\n" + delimiter;
  // No preamble is allowed: the body must begin with the first delimiter.
  if (!body.starts_with(delimiter)) return std::nullopt;
  MultipartFields parsed;
  size_t pos = delimiter.size();
  while (true) {
    const std::string_view after = body.substr(pos);
    if (after.starts_with("--")) {
      // Closing delimiter: the program ends it with a lone CR; a normal
      // client with CRLF; nothing else may follow.
      const std::string_view tail = after.substr(2);
      if (tail.empty() || tail == "\r" || tail == "\r\n") return parsed;
      return std::nullopt;
    }
    // After a delimiter, only "--" (the end) or CRLF (another part) may follow.
    if (!after.starts_with("\r\n")) return std::nullopt;
    pos += 2;
    const size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string_view::npos) return std::nullopt;
    std::string name;
    std::optional<std::string> fileName;
    // A part whose headers name no field makes the whole body malformed.
    if (!ReadPartHeaders(body.substr(pos, headersEnd - pos), name, fileName)) return std::nullopt;
    const size_t contentStart = headersEnd + 4;
    // The content ends at a delimiter line: the delimiter followed by CRLF
    // (next part) or "--" (the end); the same bytes otherwise are content.
    size_t contentEnd = body.find(separator, contentStart);
    // For example, with boundary B, a take containing "\r\n--Bx" is skipped over and kept as
    // content.
    while (contentEnd != std::string_view::npos) {
      const std::string_view next = body.substr(contentEnd + separator.size(), 2);
      if (next == "\r\n" || next == "--") break;
      contentEnd = body.find(separator, contentEnd + 1);
    }
    // A part with no delimiter line after it, such as a truncated upload, makes the body
    // malformed.
    if (contentEnd == std::string_view::npos) return std::nullopt;
    std::string content(body.substr(contentStart, contentEnd - contentStart));
    if (fileName) {
      // emplace keeps the first part when two parts share a field name.
      parsed.files.emplace(name, FormFile{*fileName, std::move(content)});
    } else {
      parsed.fields.emplace(name, std::move(content));
    }
    pos = contentEnd + separator.size();
  }
}

void KeepRawBody(httplib::Request& req) {
  // Only POST and PUT bodies are affected; other content types still go to the library's own
  // parsers.
  if (req.method != "POST" && req.method != "PUT") return;
  const std::string type = req.get_header_value("Content-Type");
  if (!IsFormType(type)) return;
  // The request's headers are a multimap, so the old Content-Type is erased first; otherwise
  // emplace would add a second one.
  req.headers.erase("Content-Type");
  req.headers.emplace("Content-Type", "application/octet-stream");
  req.headers.emplace(kRawTypeHeader, type);
}

std::optional<RequestForm> RequestForm::FromRequest(const httplib::Request& req) {
  RequestForm form;
  // Query parameters come first; a repeated query name keeps its first value.
  for (const auto& [name, value] : req.params) form.fields_.emplace(name, value);
  std::string type = req.get_header_value(kRawTypeHeader);
  // The fallback covers requests that KeepRawBody left unchanged, such as GET requests.
  if (type.empty()) type = req.get_header_value("Content-Type");
  const std::string lower = platform::ToLowerAscii(type);
  if (lower.starts_with("application/x-www-form-urlencoded")) {
    for (auto& [name, value] : ParseUrlEncoded(req.body)) form.fields_[name] = std::move(value);
  } else if (lower.starts_with("multipart/form-data")) {
    // The boundary comes from the original type text, not the lowercased copy, because boundaries
    // are case-sensitive.
    auto parsed = ParseMultipart(req.body, HeaderParameter(type, "boundary"));
    if (!parsed) return std::nullopt;
    for (auto& [name, value] : parsed->fields) form.fields_[name] = std::move(value);
    form.files_ = std::move(parsed->files);
  }
  return form;
}

std::string RequestForm::Get(const std::string& name) const {
  const auto it = fields_.find(name);
  // A missing field and an empty one both give ""; use Has to tell them apart.
  return it == fields_.end() ? std::string() : it->second;
}

bool RequestForm::Has(const std::string& name) const { return fields_.count(name) != 0; }

const FormFile* RequestForm::File(const std::string& name) const {
  const auto it = files_.find(name);
  // The pointer refers into this form and stays valid only as long as the form does.
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace server
