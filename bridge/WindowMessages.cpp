/*
 * Keeps the process-wide WindowMessages pointer in an atomic; storing nullptr makes
 * GetWindowMessages report that no control exists.
 */
#include "bridge/WindowMessages.h"

#include <atomic>

namespace bridge {
namespace {

std::atomic<WindowMessages*> g_windows{nullptr};

}  // namespace

void SetWindowMessages(WindowMessages* windows) { g_windows.store(windows); }

WindowMessages* GetWindowMessages() { return g_windows.load(); }

}  // namespace bridge
