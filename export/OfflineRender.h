// The offline render of a song into a wave file: an export sound system of its
// own on the non-real-time wave writer, an optional signal sound first, then
// the song in 10 ms steps, blocks started when their step comes, the end fade
// or a 10 s tail, and cancel through the run state.
#pragma once

#include <atomic>
#include <string>

#include "export/RenderSource.h"

namespace exporting {

enum class RenderOutcome { Rendered, Cancelled, Failed, SignalMissing };

struct RenderRequest {
  std::string wavePath;    // written; removed again when cancelled or failed
  std::string signalPath;  // empty: no signal sound
  // Float samples keep what passes full scale for the loudness stage;
  // otherwise 16-bit PCM, clipped.
  bool floatWave = false;
};

inline constexpr int kRenderStepMs = 10;
inline constexpr int kTailMs = 10000;

[[nodiscard]] RenderOutcome RenderToWave(RenderSource& source, const RenderRequest& request,
                                         std::atomic<int>& runState, RenderObserver& observer);

}  // namespace exporting
