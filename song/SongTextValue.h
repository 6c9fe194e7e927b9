// Key lookup in a song text, the only lookup the song text reader uses.
//
// Song text layout: lines ended by CR LF; "[SECTION]" header lines (upper
// case) and "key=value" lines (lower case keys); no comments, quoting or
// escaping. The lookup keeps the stored format's quirks that files rely on:
// - only the first "[SECTION]" in the whole text counts, wherever it stands;
// - a section body ends at the next "\r\n[";
// - a key is found only right after a line feed, and its value runs to the
//   next "\r\n" or the end of the body;
// - a present but empty value is "", not the default.
#pragma once

#include <string>
#include <string_view>

namespace song {

// section is upper-cased and key lower-cased (ASCII) before the lookup.
std::string GetSongTextValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::string_view text);

}  // namespace song
