/*
 * Writes a trace as an HTML page. Create opens the file, truncating any earlier one, and writes
 * the page head. Each write call takes mutex_, and each line becomes a div holding escaped,
 * coloured spans. lineOpen_ remembers an unclosed div across calls, so text without a newline
 * continues the same line until a newline or a hierarchy entry closes it. WriteRaw flushes after
 * every piece, so the page on disk stays current.
 */
#include "settings/CPLog.h"

#include <ctime>

#include "platform/Folders.h"
#include "platform/Text.h"

namespace settings {

// The low byte is red. For example, 0x0000FF gives "#FF0000", and 0xFF0000 gives "#0000FF".
std::string CssColour(TraceColour colour) {
  return platform::Format("#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace settings

namespace {

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>RiffBox trace</title>\n"
    "<style>body{font:13px monospace;background:#fff}div{white-space:pre-wrap}"
    ".l0{font-weight:bold;margin-top:4px}.l1{margin-left:2em}.l2{margin-left:4em}"
    ".l3{margin-left:6em}.l4{margin-left:8em}</style></head><body>\n";

// A non-zero flag marks emphasis, shown in bold.
std::string Span(std::string_view text, TraceColour colour, int flag) {
  return "<span style=\"color:" + settings::CssColour(colour) + (flag ? ";font-weight:bold" : "") + "\">" +
         settings::EscapeHtml(text) + "</span>";
}

}  // namespace

CPLog::CPLog(std::string path) : path_(std::move(path)) {}

CPLog::~CPLog() {
  if (file_) std::fclose(file_);
}

bool CPLog::Create() {
  std::lock_guard lock(mutex_);
  // A second Create keeps the file that is already open.
  if (file_) return true;
  const std::string folder = platform::ParentFolder(path_);
  if (!folder.empty()) platform::CreateFolderPath(folder);
  file_ = std::fopen(path_.c_str(), "w");
  if (!file_) return false;
  WriteRaw(kPageHead);
  return true;
}

void CPLog::WriteRaw(std::string_view html) {
  if (!file_) return;
  std::fwrite(html.data(), 1, html.size(), file_);
  std::fflush(file_);
}

void CPLog::CloseOpenLine() {
  if (!lineOpen_) return;
  WriteRaw("</div>\n");
  lineOpen_ = false;
}

void CPLog::WriteHierarchyText(int level, std::string_view text, TraceColour colour, int flag) {
  std::lock_guard lock(mutex_);
  // A pending line is closed first, so the hierarchy div is not nested inside it.
  CloseOpenLine();
  // The level is clamped to 0..4 to match the .l0 to .l4 styles. For example, 7 gives class "l4"
  // and -1 gives "l0".
  const int indent = level < 0 ? 0 : (level > 4 ? 4 : level);
  WriteRaw(platform::Format("<div class=\"l%d\">", indent) + Span(text, colour, flag) + "</div>\n");
}

void CPLog::WriteDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // The stamp, such as "[2000-01-01 00:00:00] ", takes 22 characters plus the terminator, so it
  // fits in 32.
  std::strftime(stamp, sizeof(stamp), "[%Y-%m-%d %H:%M:%S] ", &local);
  WriteNormalTextNoLF(stamp, 0x000000);
}

void CPLog::WriteNormalTextNoLF(std::string_view text, TraceColour colour, int flag, int, int, int, int) {
  std::lock_guard lock(mutex_);
  // For example, "a\nb" writes a span for "a" and closes its div, then opens a div for "b" and
  // leaves it open. A lone "\n" writes "<div></div>". A "\r" before each newline is dropped.
  while (!text.empty()) {
    const size_t lineEnd = text.find('\n');
    std::string_view piece = text.substr(0, lineEnd);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) {
      if (!lineOpen_) WriteRaw("<div>");
      lineOpen_ = true;
      WriteRaw(Span(piece, colour, flag));
    }
    if (lineEnd == std::string_view::npos) break;
    if (!lineOpen_) WriteRaw("<div>");
    lineOpen_ = true;
    CloseOpenLine();
    text.remove_prefix(lineEnd + 1);
  }
}
