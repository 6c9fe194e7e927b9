// The parts the bridge tests run against: a recorder standing in for the
// browser view and for the control's message dialog, the real trace logger
// writing into a temporary folder, and the shipped English message catalogue.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "bridge/CFlashObjectSkeleton.h"
#include "settings/MessageCatalog.h"
#include "settings/MessagePresenter.h"
#include "settings/MessageReporter.h"
#include "settings/TraceLog.h"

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
  uint32_t colour;  // 0x00BBGGRR
  bool emphasis;    // shown in bold
};

// Switches the process's trace on into a temporary folder for its lifetime
// and reads back the hierarchy lines written so far.
class TraceCapture {
 public:
  TraceCapture() { settings::EnableTrace("01", folder_.path()); }
  ~TraceCapture() { settings::DisableTrace(); }

  std::vector<TraceEntry> Lines() const {
    std::vector<TraceEntry> lines;
    CPLog* trace = settings::ActiveTrace();
    if (trace == nullptr) return lines;
    std::ifstream file(trace->Path());
    static const std::regex kLine(
        R"re(<div class="l(\d)"><span style="color:#([0-9A-F]{6})(;font-weight:bold)?">(.*)</span></div>)re");
    std::string line;
    while (std::getline(file, line)) {
      std::smatch match;
      if (!std::regex_match(line, match, kLine)) continue;
      const uint32_t rgb = std::stoul(match[2].str(), nullptr, 16);
      const uint32_t colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      lines.push_back({std::stoi(match[1].str()), UnescapeHtml(match[4].str()), colour, match[3].matched});
    }
    return lines;
  }

 private:
  static std::string UnescapeHtml(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
      for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
        text.replace(at, std::char_traits<char>::length(entity), plain);
    return text;
  }

  testing_support::TempDir folder_;
};

// The control's message dialog as the message facility sees it.
class RecordingPresenter : public settings::MessagePresenter {
 public:
  struct Shown {
    settings::MessageType type;
    std::string text;
    settings::Delivery delivery;
  };
  int PresentMessage(settings::MessageType type, std::string text, settings::Delivery delivery) override {
    shown.push_back({type, std::move(text), delivery});
    return settings::kResultOk;
  }
  std::vector<Shown> shown;
};

// The message facility over the shipped English catalogue.
struct ShippedMessages {
  ShippedMessages() { reporter.SetPresenter(&presenter); }
  settings::MessageCatalog catalog{RIFFBOX_SOURCE_DIR "/settings/data/eng_ini/msg.ini"};
  settings::MessageReporter reporter{catalog};
  RecordingPresenter presenter;
};

}  // namespace bridge_test
