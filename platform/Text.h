// Text helpers. Inside the program text is UTF-8 std::string; conversions to
// UTF-16LE (song text, msg.ini) and CP949 (hash inputs) happen at the edges.
// Where stored formats count UTF-16 code units (column cuts, buffer sizes),
// the *Utf16* helpers count those units, not bytes or code points.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 -> UTF-16 (host order code units). Invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE byte form (as stored in files) <-> UTF-8. An odd trailing byte is dropped.
std::string Utf8ToUtf16LeBytes(std::string_view utf8);
std::string Utf16LeBytesToUtf8(std::string_view bytes);

// Code page 949 (Korean) through iconv. Characters CP949 cannot hold become '?'.
std::string Utf8ToCp949(std::string_view utf8);
// Invalid CP949 sequences become U+FFFD.
std::string Cp949ToUtf8(std::string_view cp949);

// Length of the text in UTF-16 code units.
size_t Utf16Length(std::string_view utf8);
// The longest prefix of at most maxUnits UTF-16 code units; never splits a
// surrogate pair or a UTF-8 sequence.
std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits);

// Trims spaces, tabs, CR and LF at both ends.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);

// printf-style formatting ("%d", "%f", "%s" ...) into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// Decimal text to integer the way the C runtime's atoi reads it: leading
// white space, an optional sign, digits up to the first other character;
// 0 when there are no digits. Saturates instead of overflowing.
long long ParseLeadingInt(std::string_view text);
// Decimal text to double the way atof reads it, but always with '.' as the
// decimal point whatever the process locale: leading white space, an
// optional sign, plain decimal forms only (no "inf"/"nan"); 0 without a
// number; beyond a double, the largest double (or 0 when it underflowed).
double ParseLeadingDouble(std::string_view text);

// Whole-text decimal parse: only an optional '-' and digits, no spaces.
// Used where an id must be plain digits before it goes anywhere near SQL.
std::optional<long long> ParseDecimal(std::string_view text);
bool IsDecimalDigits(std::string_view text);

}  // namespace platform
