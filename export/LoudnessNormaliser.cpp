/*
 * Normalises a stereo 44.1 kHz float wave into a 16-bit wave. A first pass feeds the source
 * through a loudness meter. The gain is the target minus the measured loudness. When the peaks
 * after that gain stay under the decision level, one write pass finishes. Otherwise up to four
 * limited passes each rewrite the target from the rewound source, measure it, and correct the gain
 * and the limiter ceiling. PassProgress is reached through progress_, which points at a local of
 * Run and is valid only during Run.
 */
#include "export/LoudnessNormaliser.h"

#include <ebur128.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "export/TruePeakLimiter.h"

namespace exporting {
namespace {

// Frames per read; chunk buffers hold twice this many samples for the two channels.
constexpr sf_count_t kChunkFrames = 8192;
// Counts every limited pass, including the first one.
constexpr int kMaxLimitedPasses = 4;
// libebur128 and other meters differ by a little on true peak; decide and
// limit with room to spare so an outside meter agrees with the result.
constexpr double kPeakDecisionDbtp = kTruePeakCeilingDbtp - 0.3;
// 0.2 dB below the decision level (-1.5 against -1.3), so output held at the limiter's ceiling
// still passes the peak check.
constexpr double kLimiterCeilingDbtp = kTruePeakCeilingDbtp - 0.5;
constexpr double kLoudnessToleranceLu = 0.15;

double ToLinear(double db) { return std::pow(10.0, db / 20.0); }
// Zero gives -inf, which is how silence shows in the report.
double ToDb(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -HUGE_VAL; }

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;
struct MeterCloser {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterCloser>;

struct Loudness {
  double lufs = -HUGE_VAL;
  double peakDbtp = -HUGE_VAL;
};

Meter NewMeter() {
  // Only stereo at 44100 Hz is measured, matching the format check in Run.
  return Meter(ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
}

// Fails if either call fails; the peak reported is the larger of the two channels, in dB.
bool Read(const Meter& meter, Loudness& loudness) {
  if (ebur128_loudness_global(meter.get(), &loudness.lufs) != EBUR128_SUCCESS) return false;
  double peak = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    double p = 0.0;
    if (ebur128_true_peak(meter.get(), c, &p) != EBUR128_SUCCESS) return false;
    peak = std::max(peak, p);
  }
  loudness.peakDbtp = ToDb(peak);
  return true;
}

bool Cancelled(const std::atomic<int>& runState) {
  const int state = runState.load();
  return state == kRunCancelAsked || state == kRunCancelledOrFailed;
}

// Progress over all passes: the measuring pass and each write pass count
// one file length each; the total grows when a pass is added.
class PassProgress {
 public:
  // The total is frames times passes and starts at 2, for the measuring pass and the first write.
  // Example: 100000 frames give 200000; a third pass makes it 300000.
  PassProgress(RenderObserver& observer, sf_count_t frames) : observer_(observer), frames_(frames) {}
  void Add(sf_count_t frames) {
    done_ += frames;
    observer_.SetProgress(done_, frames_ * passes_);
  }
  void AddPass() { ++passes_; }

 private:
  RenderObserver& observer_;
  sf_count_t frames_;
  long long done_ = 0;
  long long passes_ = 2;
};

class WaveNormaliser {
 public:
  WaveNormaliser(const std::string& source, const std::string& target, const std::atomic<int>& runState,
                 RenderObserver& observer)
      : source_(source), target_(target), runState_(runState), observer_(observer) {}

  NormaliseOutcome Run(NormaliseReport& report) {
    SF_INFO info{};
    Sndfile in(sf_open(source_.c_str(), SFM_READ, &info));
    if (!in || info.channels != 2 || info.samplerate != 44100) return NormaliseOutcome::Failed;
    frames_ = info.frames;
    PassProgress progress(observer_, frames_);
    // WritePass reports through this pointer, so it is set before any pass runs.
    progress_ = &progress;

    Loudness input;
    {
      Meter meter = NewMeter();
      if (!meter) return NormaliseOutcome::Failed;
      std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * 2);
      for (;;) {
        if (Cancelled(runState_)) return NormaliseOutcome::Cancelled;
        const sf_count_t got = sf_readf_float(in.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        if (ebur128_add_frames_float(meter.get(), chunk.data(), static_cast<std::size_t>(got)) != EBUR128_SUCCESS) {
          return NormaliseOutcome::Failed;
        }
        progress.Add(got);
      }
      if (!Read(meter, input)) return NormaliseOutcome::Failed;
    }
    report.inputLufs = input.lufs;
    report.inputPeakDbtp = input.peakDbtp;

    // Silence (or nothing above the gate) has no loudness to bring anywhere.
    double gainDb = std::isfinite(input.lufs) ? kTargetLoudnessLufs - input.lufs : 0.0;
    // Example: -20 LUFS with a -6 dBTP peak gives +6 dB gain and a 0 dBTP peak, above -1.3, so the
    // limiter is used. -10 LUFS with a -3 peak gives -4 dB gain and a -7 peak, so it is not.
    const bool limit = std::isfinite(input.peakDbtp) && input.peakDbtp + gainDb > kPeakDecisionDbtp;
    report.limited = limit;
    if (!limit) {
      // One gain keeps the measured loudness exactly; no second measurement.
      const NormaliseOutcome outcome = WritePass(in.get(), gainDb, nullptr, nullptr);
      report.passes = 1;
      report.gainDb = gainDb;
      report.outputLufs = input.lufs + gainDb;
      report.outputPeakDbtp = input.peakDbtp + gainDb;
      return outcome;
    }
    double ceilingDb = kLimiterCeilingDbtp;
    for (int pass = 1;; ++pass) {
      if (pass > 1) progress.AddPass();
      Loudness output;
      // A new limiter each pass, so no state from an earlier pass carries over.
      TruePeakLimiter limiter(static_cast<float>(ToLinear(ceilingDb)));
      const NormaliseOutcome outcome = WritePass(in.get(), gainDb, &limiter, &output);
      report.passes = pass;
      report.gainDb = gainDb;
      report.outputLufs = output.lufs;
      report.outputPeakDbtp = output.peakDbtp;
      if (outcome != NormaliseOutcome::Done) return outcome;
      // Silent output counts as loud enough.
      const bool loudEnough = !std::isfinite(output.lufs) ||
                              std::fabs(output.lufs - kTargetLoudnessLufs) <= kLoudnessToleranceLu;
      const bool peaksHeld = output.peakDbtp <= kPeakDecisionDbtp;
      // After the fourth pass the result is kept even when either goal is missed.
      if ((loudEnough && peaksHeld) || pass == kMaxLimitedPasses) return NormaliseOutcome::Done;
      // Example: output at -14.6 LUFS raises the gain by 0.6 dB.
      if (std::isfinite(output.lufs)) gainDb += kTargetLoudnessLufs - output.lufs;
      // Example: a -1.1 dBTP peak overshoots -1.3 by 0.2, so the ceiling drops by 0.3, from -1.5
      // to -1.8.
      if (!peaksHeld) ceilingDb -= output.peakDbtp - kPeakDecisionDbtp + 0.1;
    }
  }

 private:
  // Writes the source times the gain (through the limiter when given) to the
  // target as 16-bit PCM; measures the output when `measured` is given.
  NormaliseOutcome WritePass(SNDFILE* in, double gainDb, TruePeakLimiter* limiter, Loudness* measured) {
    // Each pass rewinds the source, so every pass starts from the untouched float data.
    if (sf_seek(in, 0, SEEK_SET) != 0) return NormaliseOutcome::Failed;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    Sndfile out(sf_open(target_.c_str(), SFM_WRITE, &info));
    if (!out) return NormaliseOutcome::Failed;
    // Clipping makes out-of-range floats saturate at the 16-bit limits instead of wrapping.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    Meter meter;
    if (measured != nullptr) {
      meter = NewMeter();
      if (!meter) return Abandon(NormaliseOutcome::Failed);
    }
    const float gain = static_cast<float>(ToLinear(gainDb));
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * 2);
    std::vector<float> limited;
    auto emit = [&](const float* frames, std::size_t count) {
      if (count == 0) return true;
      if (meter && ebur128_add_frames_float(meter.get(), frames, count) != EBUR128_SUCCESS) return false;
      return sf_writef_float(out.get(), frames, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
    };
    for (;;) {
      if (Cancelled(runState_)) return Abandon(NormaliseOutcome::Cancelled);
      const sf_count_t got = sf_readf_float(in, chunk.data(), kChunkFrames);
      if (got < 0) return Abandon(NormaliseOutcome::Failed);
      if (got == 0) break;
      const std::size_t frames = static_cast<std::size_t>(got);
      // The gain is applied to both interleaved channels of every frame read.
      for (std::size_t s = 0; s < frames * 2; ++s) chunk[s] *= gain;
      bool written;
      if (limiter != nullptr) {
        limited.clear();
        limiter->Process(chunk.data(), frames, limited);
        // The limiter's output count can differ from its input, so the frames written come from
        // its size.
        written = emit(limited.data(), limited.size() / 2);
      } else {
        written = emit(chunk.data(), frames);
      }
      if (!written) return Abandon(NormaliseOutcome::Failed);
      // Progress counts input frames, so each pass adds exactly one file length.
      progress_->Add(got);
    }
    if (limiter != nullptr) {
      limited.clear();
      // Flush emits the frames the limiter still holds after the last chunk.
      limiter->Flush(limited);
      if (!emit(limited.data(), limited.size() / 2)) return Abandon(NormaliseOutcome::Failed);
    }
    if (meter && !Read(meter, *measured)) return Abandon(NormaliseOutcome::Failed);
    // A full disk shows at the close as well as in the writes.
    if (sf_close(out.release()) != 0) return Abandon(NormaliseOutcome::Failed);
    return NormaliseOutcome::Done;
  }

  NormaliseOutcome Abandon(NormaliseOutcome outcome) {
    // Any partial target is deleted before the outcome is returned.
    std::remove(target_.c_str());
    return outcome;
  }

  const std::string& source_;
  const std::string& target_;
  const std::atomic<int>& runState_;
  RenderObserver& observer_;
  sf_count_t frames_ = 0;
  PassProgress* progress_ = nullptr;
};

}  // namespace

// A local report is used when the caller passes none. The target is removed again on every outcome
// other than Done, including failures before any write pass opened it.
NormaliseOutcome NormaliseWave(const std::string& source, const std::string& target,
                               const std::atomic<int>& runState, RenderObserver& observer,
                               NormaliseReport* report) {
  NormaliseReport local;
  WaveNormaliser normaliser(source, target, runState, observer);
  const NormaliseOutcome outcome = normaliser.Run(report != nullptr ? *report : local);
  if (outcome != NormaliseOutcome::Done) std::remove(target.c_str());
  return outcome;
}

}  // namespace exporting
