/*
 * A stereo reverb made of feedback comb and allpass lines. The constructor sizes each line's
 * buffer. SetParametersRealTime maps the parameters to feedback, damping and mix gains.
 * ProcessRealTime feeds a mono sum of the input through eight parallel combs and then four serial
 * allpasses on each side, and cross-mixes the two sides into the output.
 */
#include "sound/ReverbEffect.h"

namespace sound {

namespace {
constexpr unsigned kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr unsigned kAllpassLengths[] = {556, 441, 341, 225};
constexpr unsigned kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kWetScale = 3.0f;
constexpr float kAllpassFeedback = 0.5f;
}  // namespace

ReverbEffect::ReverbEffect() {
  for (int side = 0; side < 2; ++side) {
    // The right side's lines are kStereoSpread frames longer, so the two sides' echoes fall apart
    // in time.
    for (int i = 0; i < kCombs; ++i) combs_[side][i].buffer.assign(kCombLengths[i] + side * kStereoSpread, 0.0f);
    for (int i = 0; i < kAllpasses; ++i)
      allpasses_[side][i].buffer.assign(kAllpassLengths[i] + side * kStereoSpread, 0.0f);
  }
}

void ReverbEffect::SetParametersRealTime(const float* values) noexcept {
  // Parameter 0 from 0 to 1 gives comb feedback from 0.7 to 0.98; parameter 1 gives damping from 0
  // to 0.4.
  feedback_ = values[0] * 0.28f + 0.7f;
  damp_ = values[1] * 0.4f;
  const float wet = values[2] * kWetScale;
  const float width = values[4];
  // Width splits the wet gain between the same side and the other side: width 1 gives wet1 = wet
  // and wet2 = 0, and width 0 gives half of wet to each.
  wet1_ = wet * (width / 2 + 0.5f);
  wet2_ = wet * ((1 - width) / 2);
  dry_ = values[3];
}

void ReverbEffect::ProcessRealTime(float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    const float input = (stereo[2 * i] + stereo[2 * i + 1]) * kInputGain;
    float out[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      for (Line& comb : combs_[side]) {
        const float y = comb.buffer[comb.index];
        // A one-pole lowpass in the feedback path: a higher damp keeps more of the previous state
        // and dulls the tail faster.
        comb.filterState = y * (1 - damp_) + comb.filterState * damp_;
        comb.buffer[comb.index] = input + comb.filterState * feedback_;
        if (++comb.index == comb.buffer.size()) comb.index = 0;
        out[side] += y;
      }
      for (Line& allpass : allpasses_[side]) {
        const float buffered = allpass.buffer[allpass.index];
        allpass.buffer[allpass.index] = out[side] + buffered * kAllpassFeedback;
        if (++allpass.index == allpass.buffer.size()) allpass.index = 0;
        // Subtracting the input from the buffered value gives the allpass output for this stage,
        // which feeds the next.
        out[side] = buffered - out[side];
      }
    }
    const float left = stereo[2 * i];
    const float right = stereo[2 * i + 1];
    stereo[2 * i] = out[0] * wet1_ + out[1] * wet2_ + left * dry_;
    stereo[2 * i + 1] = out[1] * wet1_ + out[0] * wet2_ + right * dry_;
  }
}

}  // namespace sound
