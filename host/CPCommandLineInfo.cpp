/*
 * Splits the launcher's arguments into key values, switches and one file name, and records the
 * whole line as well; RemoveEvery produces the key values.
 */
#include "host/CPCommandLineInfo.h"

#include <algorithm>

namespace host {

// An empty key returns the text unchanged, because searching for it would never advance. Example:
// "A:1A:" with the key "A:" is found at 0 and then at 3, so "1" is appended, the empty tail
// follows, and the result is "1".
std::string RemoveEvery(std::string_view text, std::string_view key) {
  std::string out;
  if (key.empty()) return std::string(text);
  size_t at = 0;
  while (at <= text.size()) {
    const size_t found = text.find(key, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, found - at));
    at = found + key.size();
  }
  return out;
}

void CPCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!fullCommandLine_.empty()) fullCommandLine_ += ' ';
    fullCommandLine_ += argument;

    if (argument == "--no-window") {
      noWindow_ = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      help_ = true;
      continue;
    }

    const bool dashed = !argument.empty() && argument[0] == '-';
    const bool slashed = !argument.empty() && argument[0] == '/';
    // Only one leading character goes. "--SVC:X" becomes "-SVC:X", matches no key and is kept as a
    // switch.
    const std::string_view bare = (dashed || slashed) ? std::string_view(argument).substr(1) : argument;

    const auto match = std::find_if(kCommandLineKeys.begin(), kCommandLineKeys.end(),
                                    [&](const KeySpelling& k) { return bare.starts_with(k.text); });
    if (match != kCommandLineKeys.end()) {
      const size_t index = static_cast<size_t>(match->key);
      // When a key is given twice, the later value wins.
      values_[index] = RemoveEvery(bare, match->text);
      given_[index] = true;
      continue;
    }

    const bool isSwitch = dashed || (slashed && bare.find('/') == std::string_view::npos);
    if (isSwitch) {
      switches_.emplace_back(bare);
    } else if (fileName_.empty()) {
      // The argument is kept whole, so an absolute path keeps its leading '/'.
      fileName_ = argument;
    }
  }
}

bool CPCommandLineInfo::HasSwitch(std::string_view name) const {
  return std::find(switches_.begin(), switches_.end(), name) != switches_.end();
}

}  // namespace host
