/*
 * Builds the list text record by record, scrubbing separators out of each field before it is
 * appended.
 */
#include "server/ListText.h"

namespace server {

void ListText::AddRecord(const std::vector<std::string>& fields) {
  for (const auto& field : fields) {
    text_ += WithoutSeparators(field);
    text_ += kFieldSeparator;
  }
  // An empty record still adds one record separator.
  text_ += kRecordSeparator;
}

std::string WithoutSeparators(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == kFieldSeparator || c == kRecordSeparator) c = ' ';
  }
  return out;
}

}  // namespace server
