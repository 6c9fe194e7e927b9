// The sound device through PortAudio (PulseAudio/PipeWire through ALSA on
// desktops): the device's callback runs the mixer, one block per callback.
// Also the record input: a PortAudio input stream writes 16-bit frames
// straight into the user sound's buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  // Names of the devices that can record, in record driver order.
  static Result InputDeviceNames(std::vector<std::string>* names);
  ~DeviceOutput() override;

  Result Start(Mixer& mixer) override;
  void Stop() override;
  bool IsRealTime() const override { return true; }

  bool HasInput() const override { return true; }
  Result StartInput(std::int16_t* samples, unsigned frames, int channels, bool loop) override;
  void StopInput() override;
  unsigned InputPosition() const override { return inputPosition_.load(std::memory_order_acquire); }
  bool InputRunning() const override { return inputRunning_.load(std::memory_order_acquire); }

  void SetLossHandler(std::function<void(Loss)> handler) override { lossHandler_ = std::move(handler); }
  bool Lost() const override { return lost_.load(std::memory_order_acquire); }
  std::uint64_t DeviceUnderruns() const override { return underruns_.load(std::memory_order_relaxed); }
  std::uint64_t InputOverruns() const override { return inputOverruns_.load(std::memory_order_relaxed); }
  double OutputLatency() const override { return outputLatency_; }
  bool InputLeadOver(std::uint64_t block, double* seconds) const override;

 private:
  DeviceOutput(int outputDevice, int recordDriver, unsigned bufferCount);
  static int OutputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                            unsigned long flags, void* user);
  static int InputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                           unsigned long flags, void* user);
  static void OutputFinished(void* user);
  static void InputFinished(void* user);

  int outputDevice_;
  int recordDriver_;
  unsigned bufferCount_;
  void* stream_ = nullptr;
  void* inputStream_ = nullptr;
  Mixer* mixer_ = nullptr;
  double outputLatency_ = 0;

  // A stream that finishes while nobody stopped it has lost its device.
  std::function<void(Loss)> lossHandler_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> inputStopping_{false};
  std::atomic<bool> inputCompleted_{false};
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> inputOverruns_{0};

  // When the marked mix block sounds at the device, by the stream's clock
  // (a sequence lock: the output callback writes, the control side reads),
  // and when the input took its first frame, by the same clock: the input
  // stream starts a varying time after it is asked to, and only these
  // stamps tie a recording's frames to the mix. The output's stamps are
  // exact; each input callback's is off by up to a fragment of the sound
  // server, so the input's start is the densest cluster of its callbacks' stamps
  // (written once each by the input callback, then published by the count).
  static constexpr unsigned kInputStamps = 512;
  std::atomic<std::uint32_t> dacSequence_{0};
  std::atomic<std::uint64_t> dacBlock_{0};
  std::atomic<double> dacTime_{0};
  double inputStarts_[kInputStamps] = {};
  std::atomic<unsigned> inputStartCount_{0};

  std::int16_t* inputSamples_ = nullptr;
  unsigned inputFrames_ = 0;
  int inputChannels_ = 0;
  bool inputLoop_ = false;
  std::atomic<unsigned> inputPosition_{0};
  std::atomic<bool> inputRunning_{false};
};

}  // namespace sound
