/*
 * Holds the process-wide UserMessages pointer in an atomic; the object's lifetime remains the
 * setter's responsibility.
 */
#include "bridge/UserMessages.h"

#include <atomic>

namespace bridge {
namespace {

std::atomic<UserMessages*> g_messages{nullptr};

}  // namespace

void SetUserMessages(UserMessages* messages) { g_messages.store(messages); }

UserMessages* GetUserMessages() { return g_messages.load(); }

}  // namespace bridge
