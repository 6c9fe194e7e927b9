/*
 * Converts song values to and from their one-line text forms: locale-free six-decimal numbers,
 * saturating integer reads, the lyrics line-break escape, section-name neutralising and comma
 * splitting. The functions are independent and keep no state.
 */
#include "song/SongTextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Text.h"

namespace song {

std::string FormatFixed6(double value) {
  if (std::isnan(value)) value = 0.0;
  // The clamp also catches infinities and keeps the widest output (sign, 16 integer digits, point
  // and six decimals) well inside the buffer; for example, 2.5 gives "2.500000".
  value = std::clamp(value, -1e15, 1e15);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

double ParseLeadingDouble(std::string_view text) { return platform::ParseLeadingDouble(text); }

int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  // Out-of-range values saturate, so 1e10 gives the int maximum, while 3.9 gives 3 and -3.9 gives
  // -3.
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int ParseLeadingInt32(std::string_view text) {
  long long value = platform::ParseLeadingInt(text);
  value = std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  return static_cast<int>(value);
}

std::string EscapeLyrics(std::string_view lyrics) {
  std::string out;
  out.reserve(lyrics.size() + 16);
  // In a CR LF pair the LF becomes the two-character escape and the CR is dropped, so "a", CR, LF,
  // "b" becomes "a", backslash, "n", "b".
  for (char c : lyrics) {
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string UnescapeLyrics(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // Every escape comes back as CR LF, so a lone LF in the original returns as CR LF.
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string OneLineValue(std::string_view value) {
  std::string out(value);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

namespace {

// This is true for the empty string, so the caller checks the length first.
bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Section names the reader looks up.
bool IsSectionName(std::string_view name) {
  if (name == "GENERAL" || name == "CODE" || name == "EFFECTTRACK") return true;
  // A prefix needs at least one digit after it: TRACK12 and EFFECTTRACK0 match, but a bare TRACK
  // does not.
  for (std::string_view prefix : {"EFFECTTRACK", "GASATRACK", "RECORDTRACK", "TRACK"}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        IsDigits(name.substr(prefix.size())))
      return true;
  }
  return false;
}

}  // namespace

std::string NeutraliseSectionNames(std::string_view value) {
  std::string out;
  size_t copied = 0;
  // Each '[' is paired with the next ']', and when the enclosed name is a section name only that
  // '[' is replaced; copied marks how far the input has been appended. For "a[CODE]b" the result
  // is "a", the full-width bracket, then "CODE]b".
  for (size_t open = value.find('['); open != std::string_view::npos; open = value.find('[', open + 1)) {
    const size_t close = value.find(']', open + 1);
    if (close == std::string_view::npos) break;
    if (!IsSectionName(value.substr(open + 1, close - open - 1))) continue;
    out.append(value.substr(copied, open - copied));
    out += "\xef\xbc\xbb";  // U+FF3B FULLWIDTH LEFT SQUARE BRACKET
    copied = open + 1;
  }
  out.append(value.substr(copied));
  return out;
}

std::vector<std::string> SplitCommaList(std::string_view list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  size_t start = 0;
  while (true) {
    // A trailing comma yields a final empty entry, so "a," gives "a" and "".
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) {
      entries.emplace_back(list.substr(start));
      return entries;
    }
    entries.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace song
