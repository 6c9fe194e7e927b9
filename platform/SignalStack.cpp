#include "platform/SignalStack.h"

#include <signal.h>

#include <cstddef>
#include <memory>

namespace platform {
namespace {
constexpr size_t kAltStackSize = 64 * 1024;
}  // namespace

void PrepareThreadSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  // The kernel forgets the stack when the thread ends; the memory goes with it.
  thread_local std::unique_ptr<char[]> altStack;
  altStack = std::make_unique<char[]>(kAltStackSize);
  stack_t ours{};
  ours.ss_sp = altStack.get();
  ours.ss_size = kAltStackSize;
  ::sigaltstack(&ours, nullptr);
}

}  // namespace platform
