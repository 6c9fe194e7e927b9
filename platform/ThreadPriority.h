// Thread priorities of the worker threads, on a system where raising a
// priority usually needs privileges: each request is best effort.
#pragma once

#include <string_view>

namespace platform {

enum class ThreadPriority {
  BelowNormal,   // background work (downloads)
  Normal,
  TimeCritical,  // the 10 ms scheduler tick
};

// Applies to the calling thread only. TimeCritical tries real-time FIFO
// scheduling, then a raised nice value; BelowNormal lowers the nice value.
// False when the system refused (the thread then keeps its priority).
bool SetCurrentThreadPriority(ThreadPriority priority);

// Names the calling thread for debuggers and `top -H` (cut to 15 bytes).
void SetCurrentThreadName(std::string_view name);

}  // namespace platform
