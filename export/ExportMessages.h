// Messages the export thread posts to the export dialog's window.
#pragma once

#include <cstdint>

#include "platform/EventLoop.h"

namespace exporting {

inline constexpr uint32_t WM_EXPORT_CANCELLED = platform::kUserMessage + 1001;
inline constexpr uint32_t WM_EXPORT_DONE = platform::kUserMessage + 1002;
inline constexpr uint32_t WM_EXPORT_FAILED = platform::kUserMessage + 1003;

// Export formats as the dialogs number them. Ogg and FLAC write real files.
enum ExportFormat : int {
  kFormatWav = 0,
  kFormatOgg = 1,
  kFormatMp3 = 2,
  kFormatWma = 3,
  kFormatMp3AndWma = 4,
  kFormatFlac = 5,
};

inline constexpr char kSignalFileName[] = "cm.dll";
inline constexpr char kProductName[] = "RiffBox";

}  // namespace exporting
