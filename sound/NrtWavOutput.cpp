/*
 * Renders to a WAV file only on demand. Start opens the writer and sizes one stereo block, each
 * RenderBlock mixes one block and writes it, and Stop closes the file and drops the mixer, after
 * which RenderBlock returns NotInitialized.
 */
#include "sound/NrtWavOutput.h"

#include <chrono>

#include "sound/Mixer.h"
#include "sound/StreamDecoder.h"

namespace sound {

namespace {
// A decoder that cannot deliver in this time is broken; mix what is there.
constexpr auto kDecodeWaitLimit = std::chrono::seconds(10);
}  // namespace

Result NrtWavOutput::Start(Mixer& mixer) {
  const Result opened = writer_.Open(wavPath_, fileFormat_);
  if (opened != Result::Ok) return opened;
  mixer_ = &mixer;
  block_.assign(2 * mixer.BlockFrames(), 0.0f);
  return Result::Ok;
}

void NrtWavOutput::Stop() {
  writer_.Close();
  mixer_ = nullptr;
}

Result NrtWavOutput::RenderBlock() {
  if (mixer_ == nullptr) return Result::NotInitialized;
  // Each pass applies pending commands, then waits up to 2 ms for decoder progress; past the
  // deadline the block is mixed even with voices not ready.
  const auto deadline = std::chrono::steady_clock::now() + kDecodeWaitLimit;
  for (;;) {
    const std::uint64_t progress = decoder_.Progress();
    mixer_->ApplyCommandsRealTime();
    if (mixer_->VoicesReadyRealTime() || std::chrono::steady_clock::now() > deadline) break;
    decoder_.WaitForProgress(progress, std::chrono::milliseconds(2));
  }
  mixer_->RunBlockRealTime(block_.data());
  return writer_.Write(block_.data(), mixer_->BlockFrames());
}

}  // namespace sound
