#include "engine/EngineHost.h"

#include <atomic>

namespace engine {

bool EngineHost::RunSlotSave(const SlotSaveJobMaker& makeJob) {
  // The job's end message arrives on its own thread before Join returns.
  auto ended = std::make_shared<std::atomic<uint32_t>>(0);
  std::unique_ptr<services::SlotSaveJob> job = makeJob([ended](uint32_t message, uintptr_t, intptr_t) {
    if (message == services::kSlotSaveCancelled || message == services::kSlotSaveDone ||
        message == services::kSlotSaveFailed)
      ended->store(message);
  });
  if (!job) return false;
  job->Start();
  job->Join();
  return ended->load() == services::kSlotSaveDone;
}

}  // namespace engine
