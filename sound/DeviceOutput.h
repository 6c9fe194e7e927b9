// The sound device through PortAudio (PulseAudio/PipeWire through ALSA on
// desktops): the device's callback runs the mixer, one block per callback.
// Also the record input: a PortAudio input stream writes 16-bit frames
// straight into the user sound's buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sound/Output.h"

struct PaStreamCallbackTimeInfo;

namespace sound {

class DeviceOutput final : public Output {
 public:
  // Initialises PortAudio; Ok only when it came up. driver 0 is the default
  // output device, n > 0 the n-th device that can play stereo.
  static Result Create(int driver, int recordDriver, unsigned bufferCount, std::unique_ptr<DeviceOutput>& out);
  // Number of devices that can play stereo (0 without a device).
  static Result CountDrivers(int* count);
  ~DeviceOutput() override;

  Result Start(Mixer& mixer) override;
  void Stop() override;
  bool IsRealTime() const override { return true; }

  bool HasInput() const override { return true; }
  Result StartInput(std::int16_t* samples, unsigned frames, int channels, bool loop) override;
  void StopInput() override;
  unsigned InputPosition() const override { return inputPosition_.load(std::memory_order_acquire); }
  bool InputRunning() const override { return inputRunning_.load(std::memory_order_acquire); }

 private:
  DeviceOutput(int outputDevice, int recordDriver, unsigned bufferCount);
  static int OutputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                            unsigned long flags, void* user);
  static int InputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                           unsigned long flags, void* user);

  int outputDevice_;
  int recordDriver_;
  unsigned bufferCount_;
  void* stream_ = nullptr;
  void* inputStream_ = nullptr;
  Mixer* mixer_ = nullptr;

  std::int16_t* inputSamples_ = nullptr;
  unsigned inputFrames_ = 0;
  int inputChannels_ = 0;
  bool inputLoop_ = false;
  std::atomic<unsigned> inputPosition_{0};
  std::atomic<bool> inputRunning_{false};
};

}  // namespace sound
