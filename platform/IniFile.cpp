/*
 * Keeps an INI file as a list of text lines and edits them in place, so comments, blank lines and
 * unknown lines survive a write. Every reading or writing method loads the whole file. Parse
 * strips a BOM, turns UTF-16LE into UTF-8 and splits lines, recording the encoding and newline.
 * FindSection and FindKeyLine locate lines by index. Writers change the list, Serialise restores
 * the recorded encoding, and WriteFileAtomically replaces the file. Writers hold one process-wide
 * mutex across load, modify and write; readers take no lock.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/Text.h"

namespace platform {
namespace {

// Serialises read-modify-write cycles of this process; other processes are
// protected from torn files by the atomic rename.
std::mutex& WriteMutex() {
  static std::mutex m;
  return m;
}

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

struct Document {
  Encoding encoding = Encoding::Utf8;
  std::string newline = "\r\n";
  std::vector<std::string> lines;  // UTF-8, without line ends
};

Document Parse(const std::string& raw) {
  Document doc;
  std::string text;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
      static_cast<unsigned char>(raw[1]) == 0xFE) {
    doc.encoding = Encoding::Utf16Le;
    text = Utf16LeBytesToUtf8(std::string_view(raw).substr(2));
  } else if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.encoding = Encoding::Utf8Bom;
    text = raw.substr(3);
  } else {
    text = raw;
  }
  // A file with any "\r\n", or with no '\n' at all, keeps "\r\n", while "a\nb\n" switches to "\n";
  // empty text keeps the default.
  if (!text.empty()) doc.newline = text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n" : "\n";
  size_t start = 0;
  // Stopping at text.size() means a final line end adds no empty line: "a\r\nb\r\n" gives two
  // lines. Serialise puts a newline after each line, so written files always end with one.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines.push_back(std::move(line));
    start = end + 1;
  }
  return doc;
}

std::string Serialise(const Document& doc) {
  std::string text;
  for (const std::string& line : doc.lines) {
    text += line;
    text += doc.newline;
  }
  switch (doc.encoding) {
    case Encoding::Utf16Le:
      return std::string("\xFF\xFE", 2) + Utf8ToUtf16LeBytes(text);
    case Encoding::Utf8Bom:
      return "\xEF\xBB\xBF" + text;
    case Encoding::Utf8:
      break;
  }
  return text;
}

// "[name]" (trimmed) -> name.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimView(line);
  // Anything after ']' is ignored, and a line with '[' but no ']' is not a header.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimView(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = TrimView(line);
  return !line.empty() && line.front() == ';';
}

// Splits "key=value"; nullopt for lines without '='.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  // Comment lines are excluded even when they contain '=', so a commented-out key never matches.
  if (IsComment(line)) return std::nullopt;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1)));
}

// Only a matching pair is removed: 'x' gives x, but 'x" is kept whole.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Line index range [begin, end) of the section's body; begin-1 is its header.
struct SectionRange {
  size_t header;
  size_t end;
};

// Only the first header with a matching name is used. Its body runs to the next header line or the
// end of the file, so later duplicates of the section are never read or written.
std::optional<SectionRange> FindSection(const Document& doc, std::string_view section) {
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    auto name = SectionName(doc.lines[i]);
    if (!name || !EqualsIgnoreCaseAscii(*name, section)) continue;
    size_t end = i + 1;
    while (end < doc.lines.size() && !SectionName(doc.lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKeyLine(const Document& doc, const SectionRange& range, std::string_view key) {
  for (size_t i = range.header + 1; i < range.end; ++i) {
    auto kv = KeyValue(doc.lines[i]);
    if (kv && EqualsIgnoreCaseAscii(kv->first, key)) return i;
  }
  return std::nullopt;
}

std::optional<Document> Load(const std::string& path) {
  auto raw = ReadFileBytes(path);
  if (!raw) return std::nullopt;
  return Parse(*raw);
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // Only a hard read error counts as failure, checked after the whole stream has been copied.
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // The temporary file sits next to the target, so the final rename stays within one file system
  // and replaces the target in one step; mkstemp fills in the XXXXXX suffix.
  std::string tmpl = path + ".tmp.XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  size_t written = 0;
  bool ok = true;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A failed or zero-byte write stops the loop; a partial write continues from where it ended.
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp makes 0600; settings and songs are ordinary user files.
  ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  // close runs even after an earlier failure so the descriptor is released, and its own result
  // counts too.
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(tmpl.c_str(), path.c_str()) == 0) return true;
  // On any failure the temporary file is removed and the target is left as it was.
  std::remove(tmpl.c_str());
  return false;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  auto doc = Load(path_);
  if (!doc) return std::nullopt;
  auto range = FindSection(*doc, section);
  if (!range) return std::nullopt;
  auto line = FindKeyLine(*doc, *range, key);
  if (!line) return std::nullopt;
  // FindKeyLine only returns lines that KeyValue accepted, so this dereference always has a value.
  return Unquote(KeyValue(doc->lines[*line])->second);
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  auto value = Find(section, key);
  return value ? *value : std::string(defaultValue);
}

long long IniFile::GetInt(std::string_view section, std::string_view key, long long defaultValue) const {
  auto value = Find(section, key);
  return value ? ParseLeadingInt(*value) : defaultValue;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  auto doc = Load(path_);
  if (!doc) return out;
  auto range = FindSection(*doc, section);
  if (!range) return out;
  for (size_t i = range->header + 1; i < range->end; ++i) {
    if (auto kv = KeyValue(doc->lines[i])) out.emplace_back(std::string(kv->first), Unquote(kv->second));
  }
  return out;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> out;
  auto doc = Load(path_);
  if (!doc) return out;
  for (const std::string& line : doc->lines)
    if (auto name = SectionName(line)) out.emplace_back(*name);
  return out;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(WriteMutex());
  // A missing or unreadable file starts from an empty Document, so the write creates a UTF-8 file
  // with "\r\n" line ends.
  Document doc = Load(path_).value_or(Document{});
  const std::string line = std::string(key) + "=" + std::string(value);
  auto range = FindSection(doc, section);
  if (!range) {
    // A blank line separates the new section from existing content unless the file already ends
    // with a blank line.
    if (!doc.lines.empty() && !TrimView(doc.lines.back()).empty()) doc.lines.emplace_back();
    doc.lines.push_back("[" + std::string(section) + "]");
    doc.lines.push_back(line);
  } else if (auto existing = FindKeyLine(doc, *range, key)) {
    // The whole line is replaced, so the key takes the caller's spelling and the old spacing and
    // quotes are gone.
    doc.lines[*existing] = line;
  } else {
    // After the section's last non-blank line, so blank separators stay put.
    size_t insertAt = range->end;
    while (insertAt > range->header + 1 && TrimView(doc.lines[insertAt - 1]).empty()) --insertAt;
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
  }
  return WriteFileAtomically(path_, Serialise(doc));
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, long long value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::lock_guard lock(WriteMutex());
  auto doc = Load(path_);
  // Nothing to delete counts as success, and the file is then not rewritten.
  if (!doc) return true;
  auto range = FindSection(*doc, section);
  if (!range) return true;
  auto line = FindKeyLine(*doc, *range, key);
  if (!line) return true;
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(*line));
  return WriteFileAtomically(path_, Serialise(*doc));
}

bool IniFile::DeleteSection(std::string_view section) {
  std::lock_guard lock(WriteMutex());
  auto doc = Load(path_);
  if (!doc) return true;
  auto range = FindSection(*doc, section);
  if (!range) return true;
  // Erases [header, end): the header and its whole body, including comments and blank lines up to
  // the next header.
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                   doc->lines.begin() + static_cast<std::ptrdiff_t>(range->end));
  return WriteFileAtomically(path_, Serialise(*doc));
}

}  // namespace platform
