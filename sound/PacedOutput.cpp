/*
 * Runs the mixer on its own thread at one block per block duration of wall clock, optionally
 * writing each block to a WAV file. Stop joins the thread before closing the writer, so no write
 * overlaps the close; the destructor calls Stop.
 */
#include "sound/PacedOutput.h"

#include <chrono>

#include "sound/Mixer.h"
#include "sound/Types.h"

namespace sound {

Result PacedOutput::Start(Mixer& mixer) {
  if (!wavPath_.empty()) {
    const Result opened = writer_.Open(wavPath_);
    if (opened != Result::Ok) return opened;
  }
  block_.assign(2 * mixer.BlockFrames(), 0.0f);
  stop_.store(false);
  thread_ = std::thread([this, &mixer] { Run(mixer); });
  return Result::Ok;
}

void PacedOutput::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  writer_.Close();
}

void PacedOutput::Run(Mixer& mixer) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(mixer.BlockFrames()) / kSampleRate));
  auto next = Clock::now();
  while (!stop_.load(std::memory_order_relaxed)) {
    mixer.RunBlockRealTime(block_.data());
    if (!wavPath_.empty()) (void)writer_.Write(block_.data(), mixer.BlockFrames());
    // Advancing next by the period rather than from now keeps the average rate exact when a single
    // block runs long.
    next += period;
    const auto now = Clock::now();
    // After a long stall (a suspended machine) start the pacing afresh
    // rather than racing to catch up.
    if (now - next > std::chrono::milliseconds(200)) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace sound
