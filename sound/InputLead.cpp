#include "sound/InputLead.h"

#include <cmath>

namespace sound {

// Gives a recording's lead by counting from the stored reference while the block size and both
// drop counters still match it. Otherwise the stamps become the new reference, or nothing is
// returned when the recording has no stamps.
std::optional<double> InputLead::Of(const Recording& recording) {
  if (reference_ &&
      (reference_->blockFrames != recording.blockFrames || reference_->underruns != recording.underruns ||
       reference_->overruns != recording.overruns)) {
    reference_.reset();
    ++realignments_;
  }
  if (reference_) {
    const double blocks =
        static_cast<double>(recording.markedBlock) - static_cast<double>(reference_->markedBlock);
    const double frames = static_cast<double>(recording.firstFrame - reference_->firstFrame);
    // At a rate of 48000, 10 blocks of 512 frames against 5000 input frames add (5120 - 5000) /
    // 48000 = 0.0025 s to the reference lead.
    const double counted = referenceLead_ + (blocks * recording.blockFrames - frames) / sampleRate_;
    // Without stamps the count stands; with stamps it is kept while the two agree to within 15 ms.
    if (!recording.fromStamps || std::abs(counted - *recording.fromStamps) <= kDriftSeconds) return counted;
    ++realignments_;
  }
  // With neither a valid count nor stamps there is nothing to report.
  if (!recording.fromStamps) return std::nullopt;
  reference_ = recording;
  referenceLead_ = *recording.fromStamps;
  return referenceLead_;
}

}  // namespace sound
