// The list text form lists travel in between the content layer and the UI
// commands: every column value is followed by U+0007 and every row by U+000E,
// so a row of three values reads v1 BEL v2 BEL v3 BEL SO. Values are cut to
// 99 UTF-16 code units (the fixed column buffer the lists were built with).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr char kColumnEnd = '\x07';
inline constexpr char kRowEnd = '\x0E';
inline constexpr size_t kMaxColumnUnits = 99;

class ListTextBuilder {
 public:
  void AddColumn(std::string_view value);
  void EndRow();
  const std::string& Text() const { return mText; }
  std::string Take() { return std::move(mText); }

 private:
  std::string mText;
};

using ListRow = std::vector<std::string>;

// Splits a list text into rows of column values. A value that carries
// U+0007 itself (the remake colour column) splits into two columns, as the
// readers of these lists always did.
std::vector<ListRow> ParseListText(std::string_view text);

}  // namespace content
