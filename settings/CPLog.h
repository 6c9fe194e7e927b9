// The command trace: an HTML file a person can open in a browser, one line
// per entry, indented by level, in the colours the callers ask for. Every
// write is flushed, so the trace survives a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

// A colour as 0x00BBGGRR (red in the low byte).
using TraceColour = uint32_t;

class CPLog {
 public:
  explicit CPLog(std::string path);
  ~CPLog();
  CPLog(const CPLog&) = delete;
  CPLog& operator=(const CPLog&) = delete;

  const std::string& Path() const { return path_; }

  // Creates the file (and its folder) and writes the page head. False when
  // the file cannot be created; later writes then do nothing.
  bool Create();

  // A line of its own at `level` (0 the command name, 1.. details). A
  // non-zero flag shows the text in bold.
  void WriteHierarchyText(int level, std::string_view text, TraceColour colour, int flag = 0);
  // The current local date and time, continuing the current line.
  void WriteDateTime();
  // Text continuing the current line; "\r\n" or "\n" in it ends the line.
  void WriteNormalTextNoLF(std::string_view text, TraceColour colour, int flag = 0, int reserved1 = 0,
                           int reserved2 = 0, int reserved3 = 0, int reserved4 = 0);

 private:
  void WriteRaw(std::string_view html);
  void CloseOpenLine();

  std::mutex mutex_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool lineOpen_ = false;
};

namespace settings {

// "#RRGGBB" of a 0x00BBGGRR colour.
std::string CssColour(TraceColour colour);
std::string EscapeHtml(std::string_view text);

}  // namespace settings
