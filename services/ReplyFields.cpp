/*
 * Cuts text at each separator and keeps empty pieces: with ',' the text "a,,b" gives "a", "", "b",
 * and "a," gives "a", "".
 */
#include "services/ReplyFields.h"

namespace services {

std::vector<std::string> SplitReply(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace services
