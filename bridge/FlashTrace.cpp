/*
 * Writes the UI command trace through the process's active trace logger. Each function first
 * checks settings::ActiveTrace and does nothing while no logger is set.
 */
#include "bridge/FlashTrace.h"

#include "settings/TraceLog.h"

namespace bridge {

bool IsTraceOn() { return settings::ActiveTrace() != nullptr; }

void TraceLine(int level, std::string_view text, uint32_t colour, TraceEmphasis emphasis) {
  if (CPLog* trace = settings::ActiveTrace())
    trace->WriteHierarchyText(level, text, colour, emphasis == TraceEmphasis::kEmphasised ? 1 : 0);
}

void TraceHandlerName(std::string_view qualifiedName) {
  if (!IsTraceOn()) return;
  // For "CFlashUI_Login::App_DoLogin" the last "::" leaves "App_DoLogin"; a name without "::" is
  // used whole.
  const size_t separator = qualifiedName.rfind("::");
  const std::string_view name =
      separator == std::string_view::npos ? qualifiedName : qualifiedName.substr(separator + 2);
  // "Flash_" anywhere in the name, not only at its start, selects the push colour.
  const bool isPush = name.find("Flash_") != std::string_view::npos;
  TraceLine(0, name, isPush ? kTraceColourPush : kTraceColourCommand);
}

void TraceArgument(int level, std::string_view label, std::string_view value) {
  if (!IsTraceOn()) return;
  std::string line(label);
  line += " ==> ";
  line += value;
  TraceLine(level, line, kTraceColourDetail);
}

void TraceArgument(int level, std::string_view label, int value) {
  if (!IsTraceOn()) return;
  // The number becomes decimal text and goes through the text overload, so both overloads share
  // one " ==> " layout.
  TraceArgument(level, label, std::to_string(value));
}

void TraceReply(const std::vector<std::string>& valueLines) {
  if (!IsTraceOn()) return;
  TraceLine(2, "리턴값", kTraceColourCommand);
  for (const std::string& line : valueLines) TraceLine(3, line, kTraceColourReplyValue);
}

}  // namespace bridge
