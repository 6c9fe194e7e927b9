// An alternate signal stack for the calling thread, so that a fatal-signal
// handler still runs when the thread's own stack has overflowed. Every
// long-lived thread of the program calls it when it starts.
#pragma once

namespace platform {

// Idempotent per thread; the stack lives as long as the thread.
void PrepareThreadSignalStack();

}  // namespace platform
