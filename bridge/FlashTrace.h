// The UI command trace: every command, push, argument and reply as
// hierarchy lines (level 0..3) with a colour, written to the process's trace
// logger (settings/TraceLog.h). While tracing is off every call here returns
// at once. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// Colours of the trace lines (0x00BBGGRR).
inline constexpr uint32_t kTraceColourCommand = 16737380;    // App_ names, the reply label
inline constexpr uint32_t kTraceColourPush = 6579455;        // Flash_ names, refusals
inline constexpr uint32_t kTraceColourDetail = 10526880;     // arguments, failed calls
inline constexpr uint32_t kTraceColourReplyValue = 8348772;  // reply values

enum class TraceEmphasis { kNormal, kEmphasised };

bool IsTraceOn();

void TraceLine(int level, std::string_view text, uint32_t colour,
               TraceEmphasis emphasis = TraceEmphasis::kNormal);

// A handler's or push's own name: the part after "::" of its qualified name,
// at level 0, in the push colour when it names a Flash_ function.
void TraceHandlerName(std::string_view qualifiedName);
// One argument or result line: "%s ==> %s" / "%s ==> %d".
void TraceArgument(int level, std::string_view label, std::string_view value);
void TraceArgument(int level, std::string_view label, int value);
// A sent reply: the label "리턴값" at level 2, then one level-3 line per value line.
void TraceReply(const std::vector<std::string>& valueLines);

}  // namespace bridge
