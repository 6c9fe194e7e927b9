// "Measure the delay": plays the click pattern through the main output while
// recording from the record input, finds the pattern in the recording and
// offers the recording offset that lines up takes with what the singer
// heard. The user keeps or discards it.
//
// Pushes Flash_SetRecordLatency(found, offset ms, delay ms): found 1 with the
// measured values, 0 (and zeros) when the input heard no clicks or the
// measurement could not run. On a device the delay is the part of the round
// trip its time stamps do not account for (they place each recording against
// the mix, however late its input stream starts).
//
// UI thread only. The measurement takes about 2.5 s; the UI thread is not
// held meanwhile (a timer of its own finishes it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/EventLoop.h"

namespace sound {
class Channel;
class Sound;
}  // namespace sound

namespace engine {

class CEngineMain;

class LatencyCalibrator {
 public:
  explicit LatencyCalibrator(CEngineMain& engine);
  ~LatencyCalibrator();
  LatencyCalibrator(const LatencyCalibrator&) = delete;
  LatencyCalibrator& operator=(const LatencyCalibrator&) = delete;

  // False (nothing happens) while the song plays or records, while a
  // measurement runs, or without a sound system.
  bool Start();
  bool Running() const { return running_; }
  void Cancel();

  // The last measurement, until kept or discarded.
  std::optional<int> MeasuredOffset() const { return measuredOffset_; }
  double MeasuredDelayMs() const { return measuredDelayMs_; }
  // The measured offset becomes the recording offset (stored in config.ini).
  bool Keep();
  void Discard() { measuredOffset_.reset(); }

 private:
  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void Finish();
  void ReleaseSounds();

  CEngineMain& engine_;
  platform::EventLoop::TargetId target_ = 0;
  bool running_ = false;
  int ticks_ = 0;
  std::vector<std::uint8_t> patternBytes_;
  sound::Sound* pattern_ = nullptr;
  sound::Sound* buffer_ = nullptr;
  sound::Channel* channel_ = nullptr;
  std::optional<int> measuredOffset_;
  double measuredDelayMs_ = 0;
};

}  // namespace engine
