/*
 * Runs one latency measurement at a time. Start turns the pattern bytes into a stream and creates
 * a user recording buffer, starts both back to back and arms a 100 ms poll timer. Each tick
 * reaches HandleMessage through the loop target, and Finish stops recording, reads the recorded
 * frames, finds the pattern's delay, subtracts the device lead and pushes the result. The measured
 * offset waits in measuredOffset_ until Keep hands it to the engine or Discard drops it; Cancel
 * and the destructor stop a running measurement and release the sounds.
 */
#include "engine/LatencyCalibrator.h"

#include <cmath>

#include "engine/CEngineMain.h"
#include "engine/LatencyCalibration.h"
#include "sound/Channel.h"
#include "sound/Sound.h"
#include "sound/System.h"

namespace engine {

namespace {
constexpr uint32_t kPollTimerId = 1;
constexpr uint32_t kPollMs = 100;
// Round trips up to a second are measured; the recording runs that much
// longer than the pattern.
constexpr unsigned kMaxDelayFrames = sound::kSampleRate;
// A stuck input gives up after this many polls.
constexpr int kMaxPolls = 60;
}  // namespace

LatencyCalibrator::LatencyCalibrator(CEngineMain& engine) : engine_(engine) {}

LatencyCalibrator::~LatencyCalibrator() {
  // Cancel runs first because it kills the timer on target_, which must still be registered with
  // the loop.
  Cancel();
  if (target_ != 0) engine_.Loop().RemoveTarget(target_);
}

bool LatencyCalibrator::Start() {
  sound::System* system = engine_.SoundSystem();
  if (running_ || system == nullptr || engine_.playing || engine_.recording) return false;
  // The target is added on the first Start only and reused by later measurements.
  if (target_ == 0)
    target_ = engine_.Loop().AddTarget(
        [this](uint32_t message, uintptr_t wParam, intptr_t lParam) { return HandleMessage(message, wParam, lParam); });

  const ClickPattern& pattern = CalibrationPattern();
  // The stream is opened in open-memory-point mode over these bytes, so they stay in the member
  // while the stream exists.
  patternBytes_ = PatternWavBytes(pattern);
  sound::CreateSoundExInfo streamInfo;
  streamInfo.length = static_cast<unsigned>(patternBytes_.size());
  sound::CreateSoundExInfo bufferInfo;
  // Bytes of 16-bit mono: the pattern's frames, the longest measured delay and a tenth of a
  // second; at 44100 Hz that is (57330 + 44100 + 4410) * 2 = 211680 bytes.
  bufferInfo.length = static_cast<unsigned>((pattern.samples.size() + kMaxDelayFrames + sound::kSampleRate / 10) * 2);
  bufferInfo.numChannels = 1;
  bufferInfo.defaultFrequency = sound::kSampleRate;
  bufferInfo.format = sound::SoundFormat::Pcm16;
  // Each step runs only if the previous one succeeded; the pattern's channel is created paused so
  // that unpausing it and starting the recording happen back to back.
  const bool ready =
      system->createStream(patternBytes_.data(), sound::kMode2D | sound::kModeSoftware | sound::kModeOpenMemoryPoint,
                           &streamInfo, &pattern_) == sound::Result::Ok &&
      system->createSound(nullptr, sound::kMode2D | sound::kModeSoftware | sound::kModeOpenUser, &bufferInfo,
                          &buffer_) == sound::Result::Ok &&
      system->playSound(sound::ChannelIndex::Free, pattern_, true, &channel_) == sound::Result::Ok;
  // The pattern and the recording start together, as a take and its song do.
  if (!ready || channel_->setPaused(false) != sound::Result::Ok ||
      system->recordStart(buffer_, false) != sound::Result::Ok) {
    // Any failure releases whatever was created and reports not found, with zeros, to the view.
    ReleaseSounds();
    engine_.Pusher().Push("Flash_SetRecordLatency", {0, 0, 0});
    return false;
  }
  running_ = true;
  ticks_ = 0;
  engine_.Loop().SetTimer(target_, kPollTimerId, kPollMs);
  return true;
}

intptr_t LatencyCalibrator::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  // Other messages, other timers and ticks that arrive after Finish or Cancel are ignored.
  if (message != platform::kTimerMessage || wParam != kPollTimerId || !running_) return 0;
  bool recording = false;
  sound::System* system = engine_.SoundSystem();
  // Finish runs when the system is gone, cannot report, has stopped recording, or after 60 polls
  // of 100 ms (6 s).
  if (system == nullptr || system->isRecording(&recording) != sound::Result::Ok || !recording || ++ticks_ >= kMaxPolls)
    Finish();
  return 0;
}

void LatencyCalibrator::Finish() {
  engine_.Loop().KillTimer(target_, kPollTimerId);
  running_ = false;
  sound::System* system = engine_.SoundSystem();
  std::optional<DelayEstimate> estimate;
  if (system != nullptr) {
    (void)system->recordStop();
    // What the device's stamps already explain (the input starting a varying
    // time after the pattern) is no part of the delay the offset undoes.
    double leadMs = 0;
    // Without a lead from the device, nothing is subtracted.
    if (system->getRecordLead(&leadMs) != sound::Result::Ok) leadMs = 0;
    unsigned frames = 0;
    void* data = nullptr;
    void* unused = nullptr;
    unsigned bytes = 0;
    unsigned unusedBytes = 0;
    if (system->getRecordPosition(&frames) == sound::Result::Ok &&
        buffer_->lock(0, frames * 2, &data, &unused, &bytes, &unusedBytes) == sound::Result::Ok) {
      estimate = FindPatternDelay(CalibrationPattern(), static_cast<const std::int16_t*>(data), bytes / 2, 1,
                                  kMaxDelayFrames);
      // Example: a match at 120 ms with a 30 ms lead gives a 90 ms delay, which OffsetForDelay
      // turns into -90.
      if (estimate) estimate->delayMs -= leadMs;
      (void)buffer_->unlock(data, unused, bytes, unusedBytes);
    }
  }
  ReleaseSounds();
  if (!estimate) {
    // A failed measurement also drops an earlier offset that was not kept, so Keep then returns
    // false.
    measuredOffset_.reset();
    engine_.Pusher().Push("Flash_SetRecordLatency", {0, 0, 0});
    return;
  }
  measuredDelayMs_ = estimate->delayMs;
  measuredOffset_ = OffsetForDelay(estimate->delayMs);
  engine_.Pusher().Push("Flash_SetRecordLatency", {1, *measuredOffset_, static_cast<int>(std::lround(estimate->delayMs))});
}

void LatencyCalibrator::Cancel() {
  if (!running_) return;
  running_ = false;
  engine_.Loop().KillTimer(target_, kPollTimerId);
  if (sound::System* system = engine_.SoundSystem()) (void)system->recordStop();
  ReleaseSounds();
}

void LatencyCalibrator::ReleaseSounds() {
  if (buffer_ != nullptr) (void)buffer_->release();
  if (pattern_ != nullptr) (void)pattern_->release();  // stops its channel
  buffer_ = nullptr;
  pattern_ = nullptr;
  channel_ = nullptr;
}

bool LatencyCalibrator::Keep() {
  if (!measuredOffset_) return false;
  // The offset is used once; afterwards MeasuredOffset is empty until the next successful
  // measurement.
  engine_.SetRecordingOffset(*measuredOffset_);
  measuredOffset_.reset();
  return true;
}

}  // namespace engine
