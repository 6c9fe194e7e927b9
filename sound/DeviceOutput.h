// The sound device through PortAudio (PulseAudio/PipeWire through ALSA on
// desktops): the device's callback runs the mixer, one block per callback.
// Also the record input: a PortAudio input stream writes 16-bit frames
// straight into the user sound's buffer. The input stream stays open from
// the first recording to the end of the device: every recording on it then
// stands in the same relation to the mix, so a delay measured once holds
// for every take after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/InputLead.h"
#include "sound/Output.h"
#include "sound/Types.h"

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
  bool InputRunning() const override;

  void SetLossHandler(std::function<void(Loss)> handler) override { lossHandler_ = std::move(handler); }
  bool Lost() const override { return lost_.load(std::memory_order_acquire); }
  std::uint64_t DeviceUnderruns() const override { return underruns_.load(std::memory_order_relaxed); }
  std::uint64_t InputOverruns() const override { return inputOverruns_.load(std::memory_order_relaxed); }
  double OutputLatency() const override { return outputLatency_; }
  std::uint64_t InputRealignments() const override { return inputLead_.Realignments(); }
  bool InputLeadOver(std::uint64_t block, double* seconds) const override;

 private:
  DeviceOutput(int outputDevice, int recordDriver, unsigned bufferCount);
  static int OutputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                            unsigned long flags, void* user);
  static int InputCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                           unsigned long flags, void* user);
  static void OutputFinished(void* user);
  static void InputFinished(void* user);
  Result OpenInput();
  void CloseInput();
  // The lead of the recording that began at stream frame `firstFrame`, from
  // the stamps alone (false while they cannot tell).
  bool LeadFromStamps(std::uint64_t block, std::int64_t firstFrame, double* seconds) const;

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
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> inputOverruns_{0};

  // When the marked mix block sounds at the device, by the stream's clock
  // (a sequence lock: the output callback writes, the control side reads),
  // and when the input stream took its frame 0, by the same clock. The
  // output's stamps are exact; each input callback's is off by up to a
  // fragment of the sound server, so the input's start is the densest
  // cluster of its callbacks' latest stamps (a ring the input callback
  // writes and publishes by the count). Through a sound server's plugin
  // that cluster still lies a few ms off, by an amount that differs from one
  // input stream to the next (it depends on how busy the machine was when
  // the stream started): so the stream stays open and InputLead counts the
  // later recordings' leads from the first one's. Control side only.
  static constexpr unsigned kInputStamps = 512;
  std::atomic<std::uint32_t> dacSequence_{0};
  std::atomic<std::uint64_t> dacBlock_{0};
  std::atomic<double> dacTime_{0};
  std::atomic<double> inputStarts_[kInputStamps] = {};
  std::atomic<unsigned> inputStartCount_{0};
  mutable InputLead inputLead_{kSampleRate};

  // The open input stream: its channels (stereo where the device has it),
  // the frames taken since it opened, and whether it still runs.
  int streamChannels_ = 0;
  std::atomic<std::uint64_t> streamFrames_{0};
  std::atomic<bool> inputAlive_{false};

  // The recording the input writes into. The control side changes it under
  // the lock; the input callback only tries the lock, and a callback that
  // finds it taken writes nothing (that happens only at a start or stop).
  std::mutex targetLock_;
  std::int16_t* inputSamples_ = nullptr;
  unsigned inputFrames_ = 0;
  int inputChannels_ = 0;
  bool inputLoop_ = false;
  std::atomic<bool> inputActive_{false};
  std::atomic<bool> inputCompleted_{false};
  std::atomic<unsigned> inputPosition_{0};
  // The stream frame the recording's first frame is (-1 before it begins).
  std::atomic<std::int64_t> inputFirstFrame_{-1};
};

}  // namespace sound
