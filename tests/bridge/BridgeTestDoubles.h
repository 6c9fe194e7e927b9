// Recorders standing in for the browser view, the trace logger and the
// control's message dialogs in the bridge tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bridge/CFlashObjectSkeleton.h"
#include "bridge/FlashTrace.h"
#include "bridge/UserMessages.h"

namespace bridge_test {

class RecordingView : public CFlashObjectSkeleton {
 public:
  std::optional<std::string> CallFunction(const std::string& request) override {
    calls.push_back(request);
    return answer;
  }
  void SetReturnValue(const std::string& value) override { returns.push_back(value); }

  std::vector<std::string> calls;
  std::vector<std::string> returns;
  std::optional<std::string> answer = std::string();  // what the movie answers; nullopt = error
};

struct TraceEntry {
  int level;
  std::string text;
  uint32_t colour;
  bool emphasis;
};

// Installs itself as the process's trace sink for its lifetime.
class RecordingTrace : public bridge::TraceSink {
 public:
  RecordingTrace() { bridge::SetTraceSink(this); }
  ~RecordingTrace() override { bridge::SetTraceSink(nullptr); }
  void WriteHierarchyText(int level, const std::string& text, uint32_t colour, bool emphasis) override {
    lines.push_back({level, text, colour, emphasis});
  }
  std::vector<TraceEntry> lines;
};

// Installs itself as the process's message facility for its lifetime.
class RecordingMessages : public bridge::UserMessages {
 public:
  RecordingMessages() { bridge::SetUserMessages(this); }
  ~RecordingMessages() override { bridge::SetUserMessages(nullptr); }
  void ShowPlainMessage(const std::string& text) override { plain.push_back(text); }
  void ShowErrorMessage(const std::string& key, const std::string& defaultText) override {
    errors.push_back({key, defaultText});
  }
  std::vector<std::string> plain;
  std::vector<std::pair<std::string, std::string>> errors;
};

}  // namespace bridge_test
