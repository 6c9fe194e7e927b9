// A one-line progress bar on the terminal ("(1/3)... [#####.....]  50%"),
// redrawn in place. Silent when not enabled (output is not a terminal), so
// scripts and logs get only the final messages.
//
// Threads: any; the export thread reports while the main thread waits.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace render_tool {

class TerminalProgress {
 public:
  TerminalProgress(bool enabled, FILE* out) : enabled_(enabled), out_(out) {}
  ~TerminalProgress() { Finish(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void SetLabel(const std::string& label);
  void SetProgress(long long position, long long range);
  // Ends the bar's line, so messages that follow start on their own.
  void Finish();

 private:
  void DrawLocked();

  const bool enabled_;
  FILE* const out_;
  std::mutex mutex_;
  std::string label_;
  int permille_ = -1;
  bool drawn_ = false;
};

}  // namespace render_tool
