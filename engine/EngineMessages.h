// Messages of the engine window and the engine timers. The numbers are fixed:
// worker threads post them and other windows forward them unchanged.
#pragma once

#include <cstdint>

#include "platform/EventLoop.h"

namespace engine {

inline constexpr uint32_t WM_ENGINE_MESSAGEBOX = platform::kUserMessage + 1234;
// wParam 0 preview loading, 1 started, 2 stopped.
inline constexpr uint32_t WM_ENGINE_PREVIEWSTATE = platform::kUserMessage + 2000;
inline constexpr uint32_t WM_ENGINE_PLAYENDED = platform::kUserMessage + 2002;
// wParam: the song position in ms (may be negative, two's complement).
inline constexpr uint32_t WM_ENGINE_RECORDSTARTED = platform::kUserMessage + 2003;
// wParam: the sound system's result of a record input that did not start.
inline constexpr uint32_t WM_ENGINE_RECORDFAILED = platform::kUserMessage + 2004;
// wParam: sound::Output::Loss of a device stream that ended by itself.
inline constexpr uint32_t WM_ENGINE_DEVICELOST = platform::kUserMessage + 2005;
inline constexpr uint32_t WM_ENGINE_BLOCKSSTARTED = platform::kUserMessage + 3000;
// The socket link heard that the user logged in elsewhere.
inline constexpr uint32_t WM_ENGINE_PRESENCELOGOUT = platform::kUserMessage + 3001;

// Engine timers.
inline constexpr uint32_t kPositionTimerId = 10;   // 500 ms while playing
inline constexpr uint32_t kPositionTimerMs = 500;
inline constexpr uint32_t kCpuUsageTimerId = 2000;  // 1000 ms from start-up on
inline constexpr uint32_t kCpuUsageTimerMs = 1000;

// Error code of a sound system that cannot start (or a device that went away).
inline constexpr int kErrorSoundSystem = 1013;
// A record buffer or input that cannot be used.
inline constexpr int kErrorRecordInput = 1014;
// A take that cannot be written to the record folder.
inline constexpr int kErrorTakeNotWritten = 1027;

}  // namespace engine
