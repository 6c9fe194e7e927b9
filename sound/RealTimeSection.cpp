/*
 * Keeps one flag per thread; each section saves the outer value and restores it on exit, so
 * sections nest.
 */
#include "sound/RealTimeSection.h"

namespace sound {
namespace {
thread_local bool inRealTime = false;
}

bool IsInRealTimeSection() noexcept { return inRealTime; }

RealTimeSection::RealTimeSection() noexcept : outer_(inRealTime) { inRealTime = true; }
RealTimeSection::~RealTimeSection() { inRealTime = outer_; }

}  // namespace sound
