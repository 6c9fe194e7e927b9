// Value formats of the song text: fixed-point numbers with six decimals (the
// C "%f" form, written and read independently of the locale), the lyrics
// line-break escape and comma lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace song {

// "%f" form: optional '-', digits, '.', six decimals. Values outside the
// range of a double's fixed form are clamped to +/-1e15.
std::string FormatFixed6(double value);

// Reads a number the way the C runtime's atof does: leading white space, an
// optional sign, a decimal number; 0 when there is none. Never NaN or
// infinite.
double ParseLeadingDouble(std::string_view text);

// Truncates towards zero into int range (NaN becomes 0).
int TruncateToInt(double value);

// Parses like ParseLeadingInt, saturated to int.
int ParseLeadingInt32(std::string_view text);

// Lyrics on one line: every LF becomes backslash + 'n', then CRs are removed.
std::string EscapeLyrics(std::string_view lyrics);
// Every backslash + 'n' becomes CR LF.
std::string UnescapeLyrics(std::string_view value);

// A one-line value: CR and LF would end the line early and let the rest be
// read as keys or sections, so each becomes a space.
std::string OneLineValue(std::string_view value);

// The reader takes the first "[NAME]" anywhere in the text as the section
// NAME, so a title or lyric holding, say, "[CODE]" would hide the real
// section and lose its data. Such a bracket in a value becomes the
// full-width '［' (U+FF3B); other brackets stay.
std::string NeutraliseSectionNames(std::string_view value);

// Splits at every ',' ("" gives no entries; "a,,b" gives a, "", b).
std::vector<std::string> SplitCommaList(std::string_view list);

}  // namespace song
