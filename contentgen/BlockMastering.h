// Loudness and edges of a rendered block: every block of the pack is brought
// to one integrated loudness (EBU R128, libebur128) under a true-peak
// ceiling, and its first and last milliseconds are faded so that any two
// blocks join without a click.
#pragma once

#include <cmath>

#include "contentgen/StereoBuffer.h"

namespace contentgen {

// Integrated loudness every block is normalised to (LUFS). Low enough that
// a song of eight tracks at unity gain keeps headroom.
constexpr double kTargetLoudness = -20.0;
// True-peak ceiling before encoding (dBTP); the encoded file stays under -1.
constexpr double kPeakCeiling = -1.5;
// Edge fade at both ends of a block.
constexpr double kEdgeFadeMs = 2.5;

struct LoudnessReport {
  double integrated = -HUGE_VAL;  // LUFS; -inf for silence
  double truePeak = -HUGE_VAL;    // dBTP over both channels
};

// Integrated loudness and, when asked (it costs more than the loudness),
// the true peak; otherwise truePeak holds the sample peak.
LoudnessReport MeasureLoudness(const StereoBuffer& audio, bool truePeak = true);

void ApplyEdgeFades(StereoBuffer& audio, double fadeMs = kEdgeFadeMs);

// Gain to the target loudness; where that would pass the ceiling a
// look-ahead limiter holds the sample peaks (with a margin for inter-sample
// peaks) and the loudness is corrected again. Silence is left alone.
// Returns the final report (loudness and sample peak).
LoudnessReport MasterBlock(StereoBuffer& audio, double targetLufs = kTargetLoudness,
                           double ceilingDbtp = kPeakCeiling);

}  // namespace contentgen
