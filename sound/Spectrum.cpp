/*
 * Gives the spectrum display a view of the newest mixed audio without making the mixer wait. The
 * mixer thread writes each block into a private circular history. It then republishes the whole
 * window oldest-first into atomics, bracketed by a sequence counter. Compute, on any thread,
 * copies the newest 2 × bins samples of one side and retries while the counter is odd or has
 * changed. It then runs a direct DFT over the copy.
 */
#include "sound/Spectrum.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace sound {

void Spectrum::PublishRealTime(const float* stereo, unsigned frames) noexcept {
  for (unsigned i = 0; i < frames; ++i) {
    history_[2 * historyIndex_] = stereo[2 * i];
    history_[2 * historyIndex_ + 1] = stereo[2 * i + 1];
    historyIndex_ = (historyIndex_ + 1) % kWindowFrames;
  }
  sequence_.fetch_add(1, std::memory_order_acq_rel);  // odd: writing
  for (unsigned i = 0; i < kWindowFrames; ++i) {
    // After the append loop, historyIndex_ points at the oldest frame, so i = 0 copies the oldest
    // and the last index the newest.
    const unsigned from = (historyIndex_ + i) % kWindowFrames;
    published_[2 * i].store(history_[2 * from], std::memory_order_relaxed);
    published_[2 * i + 1].store(history_[2 * from + 1], std::memory_order_relaxed);
  }
  sequence_.fetch_add(1, std::memory_order_release);
}

Result Spectrum::Compute(float* magnitudes, int bins, int channel) const {
  if (magnitudes == nullptr || bins < 1 || bins > kMaxBins || channel < 0 || channel > 1)
    return Result::InvalidParam;
  const int size = 2 * bins;
  std::vector<float> window(static_cast<std::size_t>(size));
  for (int attempt = 0;; ++attempt) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before % 2 == 0) {
      // The newest `size` frames are at the end of the published history.
      for (int i = 0; i < size; ++i)
        window[i] = published_[2 * (kWindowFrames - size + i) + channel].load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      // An unchanged even counter means no publish overlapped the copy; otherwise the copy is
      // discarded and retried.
      if (sequence_.load(std::memory_order_relaxed) == before) break;
    }
    // The retry loop does not sleep, so it gives up with Internal after about a thousand failed
    // tries rather than spin for as long as the mixer keeps publishing.
    if (attempt > 1000) return Result::Internal;
  }
  for (int k = 0; k < bins; ++k) {
    double re = 0, im = 0;
    for (int n = 0; n < size; ++n) {
      const double angle = 2 * std::numbers::pi * k * n / size;
      re += window[n] * std::cos(angle);
      im -= window[n] * std::sin(angle);
    }
    // Scaled by 2 / size so that a full-scale sine centred on bin k reads about 1. For example,
    // with bins = 512 and size = 1024 the DFT peak is 512, and 2 × 512 / 1024 = 1.
    magnitudes[k] = static_cast<float>(2 * std::sqrt(re * re + im * im) / size);
  }
  return Result::Ok;
}

}  // namespace sound
