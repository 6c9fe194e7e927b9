// The process-wide trace logger: absent unless the host switched tracing on.
// Every trace call goes through ActiveTrace(), which is null while tracing is off.
#pragma once

#include <string>
#include <string_view>

#include "settings/CPLog.h"

namespace settings {

// Tracing is asked for when the option text's second character is '1'
// ("01" yes; "1", "10", "00" no).
bool OptionEnablesTrace(std::string_view option);

// Switches tracing on when the option asks for it: creates the logger with a
// new file "trace-YYYYMMDD-HHMMSS.html" in traceFolder. Already on: kept as is.
// True when tracing is on afterwards.
bool EnableTrace(std::string_view option, const std::string& traceFolder);

// The logger, or nullptr when tracing is off.
CPLog* ActiveTrace();

// Ends tracing (tests; shutdown).
void DisableTrace();

}  // namespace settings
