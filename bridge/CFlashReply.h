// The answer to the UI request being served, built within one command
// handler and sent synchronously through the view's SetReturnValue before
// the request returns. A handler sends exactly one value. UI thread only.
//
// Value texts (every text XML-escaped):
//   number  <number>N</number>
//   string  <string>TEXT</string>
//   table   <array>
//             <property id="i"><array>
//               <property id="j"><string>CELL</string></property> ...
//             </array></property> ...
//           </array>                      (no rows: <array></array>)
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/CFlashObjectSkeleton.h"

enum class ReplyLogging { kQuiet, kLogged };

class CFlashReply {
 public:
  // `view` is not owned; with no view every reply is dropped silently.
  explicit CFlashReply(CFlashObjectSkeleton* view);
  CFlashReply(const CFlashReply&) = delete;
  CFlashReply& operator=(const CFlashReply&) = delete;

  void ReturnNumber(int number, ReplyLogging logging = ReplyLogging::kQuiet);
  void ReturnString(std::string_view text, ReplyLogging logging = ReplyLogging::kQuiet);
  // Sends an XML value a handler has composed itself (it escapes its own
  // texts with bridge::EscapeXml). Always logged.
  void ReturnRaw(std::string_view xml);

  // One table row: the first column always, every later column only when it
  // is not empty. The movies read rows with this rule: a dropped column
  // shifts the later ones left.
  void AddRow(std::initializer_list<std::string_view> columns);
  // Sends the rows as a table, logged (one line per row, cells joined with
  // ","), then forgets them. kQuiet keeps the rows out of the trace (a
  // table that carries a secret).
  void ReturnTable(ReplyLogging logging = ReplyLogging::kLogged);

  size_t rowCount() const { return rows_.size(); }

 private:
  void Send(const std::string& value, std::vector<std::string> logLines, ReplyLogging logging);

  CFlashObjectSkeleton* view_;
  std::vector<std::vector<std::string>> rows_;
};
