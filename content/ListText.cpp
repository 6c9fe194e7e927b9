/*
 * Builds and splits the list text form: AddColumn appends a value cut to kMaxColumnUnits and then
 * the column terminator, EndRow appends the row terminator, and ParseListText walks the text row
 * by row and then column by column to rebuild the values.
 */
#include "content/ListText.h"

#include "platform/Text.h"

namespace content {

void ListTextBuilder::AddColumn(std::string_view value) {
  mText += platform::CutToUtf16Units(value, kMaxColumnUnits);
  mText += kColumnEnd;
}

void ListTextBuilder::EndRow() { mText += kRowEnd; }

std::vector<ListRow> ParseListText(std::string_view text) {
  std::vector<ListRow> rows;
  size_t rowStart = 0;
  while (rowStart < text.size()) {
    size_t rowEnd = text.find(kRowEnd, rowStart);
    if (rowEnd == std::string_view::npos) rowEnd = text.size();
    const std::string_view row = text.substr(rowStart, rowEnd - rowStart);
    ListRow columns;
    size_t columnStart = 0;
    while (columnStart < row.size()) {
      size_t columnEnd = row.find(kColumnEnd, columnStart);
      if (columnEnd == std::string_view::npos) columnEnd = row.size();
      columns.emplace_back(row.substr(columnStart, columnEnd - columnStart));
      // A trailing terminator ends the loop without adding an empty column, so "a BEL b BEL" gives
      // two values, and an empty row gives an empty ListRow.
      columnStart = columnEnd + 1;
    }
    rows.push_back(std::move(columns));
    rowStart = rowEnd + 1;
  }
  return rows;
}

}  // namespace content
