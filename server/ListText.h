// The list form of service replies: every field is followed by character 7
// and every record by character 14, so the client's plain substring split
// finds each field and record.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr char kFieldSeparator = '\x07';
inline constexpr char kRecordSeparator = '\x0e';

class ListText {
 public:
  void AddRecord(const std::vector<std::string>& fields);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Separators inside a stored value would split it on the client; they become spaces.
std::string WithoutSeparators(std::string_view value);

}  // namespace server
