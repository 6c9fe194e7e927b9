/*
 * Escapes the five XML markup characters by copying each plain run between them in one append.
 */
#include "bridge/XmlEscape.h"

namespace bridge {

void AppendEscapedXml(std::string& out, std::string_view text) {
  size_t plainStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        // Plain characters are not copied one by one; they accumulate in the run that starts at
        // plainStart.
        continue;
    }
    out.append(text.substr(plainStart, i - plainStart));
    out.append(entity);
    // For "a<b", the loop appends "a" and then "&lt;", and the final append adds the remaining
    // "b".
    plainStart = i + 1;
  }
  out.append(text.substr(plainStart));
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  // This reserves only the input length; each entity grows the string further.
  out.reserve(text.size());
  AppendEscapedXml(out, text);
  return out;
}

}  // namespace bridge
