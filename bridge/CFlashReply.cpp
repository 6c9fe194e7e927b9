/*
 * Turns a handler's number, string, own XML or collected rows into one value text and hands it to
 * the view's SetReturnValue through Send. Send also writes the trace lines when logging is asked
 * for. Rows gather in rows_ through AddRow, in call order, until ReturnTable serialises them and
 * empties rows_.
 */
#include "bridge/CFlashReply.h"

#include <charconv>

#include "bridge/FlashTrace.h"
#include "bridge/XmlEscape.h"

CFlashReply::CFlashReply(CFlashObjectSkeleton* view) : view_(view) {}

void CFlashReply::Send(const std::string& value, std::vector<std::string> logLines, ReplyLogging logging) {
  // With no view nothing is sent and nothing is traced, even for kLogged.
  if (view_ == nullptr) return;
  view_->SetReturnValue(value);
  if (logging == ReplyLogging::kLogged) bridge::TraceReply(logLines);
}

void CFlashReply::ReturnNumber(int number, ReplyLogging logging) {
  const std::string text = std::to_string(number);
  Send("<number>" + text + "</number>", {text}, logging);
}

void CFlashReply::ReturnString(std::string_view text, ReplyLogging logging) {
  std::string value = "<string>";
  bridge::AppendEscapedXml(value, text);
  value += "</string>";
  // The trace gets the unescaped text, while the view gets the escaped value.
  Send(value, {std::string(text)}, logging);
}

void CFlashReply::ReturnRaw(std::string_view xml) {
  const std::string value(xml);
  Send(value, {value}, ReplyLogging::kLogged);
}

void CFlashReply::AddRow(std::initializer_list<std::string_view> columns) {
  std::vector<std::string> row;
  row.reserve(columns.size());
  bool first = true;
  for (std::string_view column : columns) {
    // For example, AddRow({"a", "", "c"}) stores {"a", "c"}, and AddRow({"", "x"}) stores {"",
    // "x"} because the first column is kept even when empty.
    if (first || !column.empty()) row.emplace_back(column);
    first = false;
  }
  if (row.empty()) row.emplace_back();  // AddRow({}) still adds the always-present first column
  rows_.push_back(std::move(row));
}

namespace {

void AppendPropertyOpen(std::string& out, size_t id) {
  char digits[24];
  // A size_t has at most 20 decimal digits, so 24 bytes always suffice. Only the range up to end
  // is appended, so no terminator is needed.
  const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
  out.append("<property id=\"").append(digits, end).append("\">");
}

}  // namespace

void CFlashReply::ReturnTable(ReplyLogging logging) {
  // This is only a capacity hint: 48 bytes per cell and per row cover the markup. For one row with
  // cells "ab" and "c", textBytes is 2+48+1+48 = 99 and the reserve is 99+48+16 = 163. Escaping
  // may still grow the string past it.
  size_t textBytes = 0;
  for (const auto& row : rows_)
    for (const std::string& cell : row) textBytes += cell.size() + 48;
  std::string value;
  value.reserve(textBytes + rows_.size() * 48 + 16);
  value += "<array>";
  std::vector<std::string> logLines;
  // The joined per-row lines are built only when they will really be traced.
  const bool tracing = logging == ReplyLogging::kLogged && bridge::IsTraceOn();
  if (tracing) logLines.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    AppendPropertyOpen(value, i);
    value += "<array>";
    std::string logLine;
    for (size_t j = 0; j < rows_[i].size(); ++j) {
      AppendPropertyOpen(value, j);
      value += "<string>";
      bridge::AppendEscapedXml(value, rows_[i][j]);
      value += "</string></property>";
      if (tracing) {
        if (j > 0) logLine += ',';
        logLine += rows_[i][j];
      }
    }
    value += "</array></property>";
    if (tracing) logLines.push_back(std::move(logLine));
  }
  value += "</array>";
  // The rows are forgotten before sending, so the object starts empty for any later table.
  rows_.clear();
  Send(value, std::move(logLines), logging);
}
