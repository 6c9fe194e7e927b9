// Brings a rendered mix to a common loudness: measures the float wave the
// render wrote (integrated loudness and true peak, ITU-R BS.1770 through
// libebur128), applies one gain that reaches the target loudness, and runs
// the true-peak limiter only when that gain would push the peaks over the
// ceiling; the result is written as the 16-bit wave the encoders read.
//
// When limiting takes loudness away, the gain is raised and the pass run
// again from the untouched float wave, a few times at most.
//
// Threads: runs on the export thread; polls the run state between chunks.
#pragma once

#include <atomic>
#include <string>

#include "export/RenderSource.h"

namespace exporting {

inline constexpr double kTargetLoudnessLufs = -14.0;
inline constexpr double kTruePeakCeilingDbtp = -1.0;

enum class NormaliseOutcome { Done, Cancelled, Failed };

struct NormaliseReport {
  double inputLufs = 0.0;     // -inf for silence
  double inputPeakDbtp = 0.0;
  double gainDb = 0.0;        // the final gain before the limiter
  double outputLufs = 0.0;
  double outputPeakDbtp = 0.0;
  bool limited = false;
  int passes = 0;             // write passes
};

// Reads the float wave `source`, writes the normalised 16-bit wave `target`
// (replaced). Progress runs over every pass; Cancelled and Failed leave
// `target` removed.
[[nodiscard]] NormaliseOutcome NormaliseWave(const std::string& source, const std::string& target,
                                             const std::atomic<int>& runState, RenderObserver& observer,
                                             NormaliseReport* report = nullptr);

}  // namespace exporting
