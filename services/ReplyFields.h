// Splitting service replies: records at character 14, fields at character 7,
// account fields at ",". Plain substring search: empty fields stay in place
// and the text after the last separator is the last element (so "" gives
// one empty element).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace services {

inline constexpr char kRecordSeparator = '\x0E';
inline constexpr char kFieldSeparator = '\x07';

std::vector<std::string> SplitReply(std::string_view text, char separator);

}  // namespace services
