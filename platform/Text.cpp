/*
 * Converts text between UTF-8, UTF-16 and CP949, and parses and formats numbers and ASCII text.
 * DecodeUtf8 is the one UTF-8 reader. The UTF-16 conversions, the length and cut helpers and the
 * CP949 encoder all step through text with it, so they agree on where a character ends, and each
 * invalid byte counts as one character. CP949 goes through iconv in IconvConvert, which puts a
 * caller-given replacement in place of each unit it cannot convert. The number parsers read
 * decimal text without depending on the process locale and saturate rather than overflow.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <climits>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i. Invalid sequences yield
// U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte's high bits give the number of continuation bytes and the smallest code point
  // that length may encode; e.g. C3 A9: the lead 110xxxxx gives extra 1 and cp 0x03, then (0x03 <<
  // 6) | 0x29 = 0xE9.
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    minimum = 0x10000;
  } else {
    // A stray continuation byte, or a lead of 0xF8 or above, is never a valid start.
    ++i;
    return kReplacement;
  }
  // The last continuation byte sits at i + extra, so that index must be below size; a sequence cut
  // off by the end of the text yields one replacement, and its remaining bytes are then decoded
  // one by one.
  if (i + static_cast<size_t>(extra) >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + k);
    // Only the lead byte is consumed, so the next call re-reads this byte, which may itself start
    // a valid character.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 gives 0, below the minimum 0x80), values past 0x10FFFF, and the
  // UTF-16 surrogate range, which UTF-8 may not carry.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

// Picks the 1 to 4 byte form by range; callers pass decoded code points or joined surrogate pairs,
// all at most 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// U+FFFD from invalid input counts as one unit, like any code point below 0x10000.
size_t Utf16UnitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Converts with iconv; bytes that cannot be converted are replaced with
// `replacement` (already in the target encoding) and skipped.
std::string IconvConvert(const char* to, const char* from, std::string_view input,
                         std::string_view replacement, size_t skipOnError) {
  iconv_t cd = iconv_open(to, from);
  // An encoding iconv does not know makes the whole result empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  // Four output bytes per input byte plus slack fits most conversions in one pass; otherwise E2BIG
  // appends what was converted and loops with the buffer reused.
  std::vector<char> buffer(input.size() * 4 + 16);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the offending unit and go on.
      out.append(replacement);
      // skipOnError is the size of the unit to drop: one whole character from Utf8ToCp949, one
      // byte from Cp949ToUtf8; min keeps it within the input.
      const size_t skip = std::min(skipOnError, inLeft);
      in += skip;
      inLeft -= skip;
      // Returns the converter to its initial state before conversion resumes after the skipped
      // bytes.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit (four bytes give two units), so this reserve
  // always suffices.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    // Splits into a surrogate pair: U+1F600 gives v = 0xF600, high 0xD800 + 0x3D = 0xD83D, low
    // 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // At most three bytes per unit: a two-unit pair becomes four bytes.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // Joins a high surrogate with the low one after it, the reverse of Utf8ToUtf16; ++i then skips
    // the low unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte first, whatever the host's byte order.
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // i + 1 < size stops before an odd trailing byte, which is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return Utf16ToUtf8(units);
}

std::string Utf8ToCp949(std::string_view utf8) {
  // Walk code points so that one unconvertible character becomes one '?'.
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    DecodeUtf8(utf8, i);
    std::string_view one = utf8.substr(start, i - start);
    // ASCII bytes are the same in CP949, so they bypass iconv.
    if (one.size() == 1 && static_cast<unsigned char>(one[0]) < 0x80) {
      out += one[0];
      continue;
    }
    // Converting one character at a time, with the skip set to its length, means a failure
    // consumes it whole and leaves exactly one '?'.
    std::string converted = IconvConvert("CP949", "UTF-8", one, "?", one.size());
    // Empty here means iconv could not be opened.
    out += converted.empty() ? std::string("?") : converted;
  }
  return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
  // Each bad byte is replaced and skipped on its own, so decoding resumes at the next byte.
  return IconvConvert("UTF-8", "CP949", cp949, "\xEF\xBF\xBD", 1);
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  // e.g. "a€😀" (1 + 3 + 4 bytes) counts 1 + 1 + 2 = 4 units.
  for (size_t i = 0; i < utf8.size();) units += Utf16UnitsOf(DecodeUtf8(utf8, i));
  return units;
}

std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t next = i;
    const size_t add = Utf16UnitsOf(DecodeUtf8(utf8, next));
    // Stops before the first character that would pass the budget: "a😀" with maxUnits 2 returns
    // "a", and maxUnits 0 returns an empty string.
    if (units + add > maxUnits) break;
    units += add;
    i = next;
  }
  return std::string(utf8.substr(0, i));
}

std::string_view TrimView(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  // All-space or empty text gives an empty view; otherwise the view points into the caller's text,
  // which must outlive it.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string ToLowerAscii(std::string_view text) {
  // Only A-Z change; bytes of multi-byte UTF-8 sequences are 0x80 or above and pass through
  // untouched.
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a prefix longer than the text compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // vsnprintf consumes the va_list it is given, so the sizing pass uses a copy and the writing
  // pass the original.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // Zero for empty output and negative for a format error both give an empty string.
  if (needed <= 0) return {};
  // One extra byte for the terminator vsnprintf writes; resize then drops it.
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(needed));
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

double ParseLeadingDouble(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  // The sign is taken here because from_chars refuses a leading '+', and so that from_chars only
  // ever sees a digit or '.'.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Only plain decimal forms: from_chars would also take "inf" and "nan".
  if (at >= text.size() || !((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) return 0.0;
  double value = 0.0;
  auto result =
      std::from_chars(text.data() + at, text.data() + text.size(), value, std::chars_format::general);
  // e.g. "1e-400" gives 0 and "1e400" the largest double; without an exponent, only a number whose
  // integer part is all zeros can be too small to hold.
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond a double: a negative exponent or a zero integer part means the
    // number underflowed, anything else overflowed.
    std::string_view token(text.data() + at, static_cast<size_t>(result.ptr - (text.data() + at)));
    const size_t exponent = token.find_first_of("eE");
    const bool negativeExponent =
        exponent != std::string_view::npos && exponent + 1 < token.size() && token[exponent + 1] == '-';
    const std::string_view mantissa = token.substr(0, exponent);
    const bool zeroIntegerPart =
        mantissa.substr(0, mantissa.find('.')).find_first_not_of('0') == std::string_view::npos;
    value = (negativeExponent || (exponent == std::string_view::npos && zeroIntegerPart))
                ? 0.0
                : std::numeric_limits<double>::max();
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  // Keeps an infinity from ever reaching the caller.
  if (!std::isfinite(value)) value = std::numeric_limits<double>::max();
  return negative ? -value : value;
}

long long ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Saturates before value * 10 + digit could pass LLONG_MAX: at value 922337203685477580 with
    // digit 8, (LLONG_MAX - 8) / 10 is 922337203685477579, so the result is LLONG_MAX, or
    // LLONG_MIN with '-'.
    if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    value = value * 10 + digit;
  }
  // Text with no digits leaves value at 0, so "abc" and "-" give 0.
  return negative ? -value : value;
}

bool IsDecimalDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<long long> ParseDecimal(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  // Eighteen digits always stay below LLONG_MAX, so the parse cannot saturate; "+5", " 5", "" and
  // "-" all give nullopt.
  if (!IsDecimalDigits(digits) || digits.size() > 18) return std::nullopt;
  return ParseLeadingInt(text);
}

}  // namespace platform
