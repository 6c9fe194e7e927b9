#include "sound/DeviceOutput.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>
#include <link.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "sound/Mixer.h"
#include "sound/RealTimeSection.h"
#include "sound/Types.h"

namespace sound {

namespace {

// The sound library's set-up, device list and stream opening are not safe
// from two threads at once, and the preview player opens its device on its
// own thread while the main system starts.
std::recursive_mutex& SoundLibraryLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Keeps the sound library's driver plug-ins (ALSA's libasound_module_*) loaded
// for the life of the process. Terminating the library unloads them while
// memory they allocated is still referenced only from their own data, which
// leak checkers then report against an unknown module.
int PinDriverPlugin(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libasound_module_") != nullptr)
    (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

// The sound library probes every driver it knows; on a machine without a
// card or a JACK server the drivers print pages of probe failures to the
// terminal. The program reports a missing device itself, once, in words.
void DropDriverMessage(const char*, int, const char*, int, const char*, ...) {}
void DropJackMessage(const char*) {}

int InitialiseSoundLibrary() {
  static std::once_flag quieted;
  std::call_once(quieted, [] {
    snd_lib_error_set_handler(DropDriverMessage);
    jack_set_error_function(DropJackMessage);
    jack_set_info_function(DropJackMessage);
  });
  return Pa_Initialize();
}

void TerminateSoundLibrary() {
  dl_iterate_phdr(PinDriverPlugin, nullptr);
  Pa_Terminate();
}

// The n-th device that can play stereo; driver 0 is the default device.
PaDeviceIndex FindOutputDevice(int driver) {
  if (driver == 0) return Pa_GetDefaultOutputDevice();
  int seen = 0;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info != nullptr && info->maxOutputChannels >= 2 && ++seen == driver) return i;
  }
  return paNoDevice;
}

PaDeviceIndex FindInputDevice(int driver) {
  if (driver == 0) return Pa_GetDefaultInputDevice();
  int seen = 0;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info != nullptr && info->maxInputChannels >= 1 && ++seen == driver) return i;
  }
  return paNoDevice;
}

// The device's thread feeds the sound card: where the system allows it
// (a real-time limit, or root) it runs ahead of ordinary work, so a busy
// machine does not starve the sound. Otherwise it stays as it is.
void AskForRealTimeThread(PaStream* stream, PaDeviceIndex device) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  const PaHostApiInfo* api = info != nullptr ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
  if (api != nullptr && api->type == paALSA) PaAlsa_EnableRealtimeScheduling(stream, 1);
}

}  // namespace

Result DeviceOutput::CountDrivers(int* count) {
  std::lock_guard soundLibrary(SoundLibraryLock());
  if (count == nullptr) return Result::InvalidParam;
  *count = 0;
  if (InitialiseSoundLibrary() != paNoError) return Result::OutputInit;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info != nullptr && info->maxOutputChannels >= 2) ++*count;
  }
  TerminateSoundLibrary();
  return Result::Ok;
}

Result DeviceOutput::InputDeviceNames(std::vector<std::string>* names) {
  std::lock_guard soundLibrary(SoundLibraryLock());
  if (names == nullptr) return Result::InvalidParam;
  names->clear();
  if (InitialiseSoundLibrary() != paNoError) return Result::OutputInit;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info != nullptr && info->maxInputChannels >= 1) names->push_back(info->name != nullptr ? info->name : "");
  }
  TerminateSoundLibrary();
  return Result::Ok;
}

Result DeviceOutput::Create(int driver, int recordDriver, unsigned bufferCount,
                            std::unique_ptr<DeviceOutput>& out) {
  std::lock_guard soundLibrary(SoundLibraryLock());
  out.reset();
  if (InitialiseSoundLibrary() != paNoError) return Result::OutputInit;
  const PaDeviceIndex device = FindOutputDevice(driver);
  if (device == paNoDevice) {
    TerminateSoundLibrary();
    return Pa_GetDeviceCount() > 0 && driver != 0 ? Result::InvalidDriver : Result::NoDevice;
  }
  out.reset(new DeviceOutput(device, recordDriver, bufferCount));
  return Result::Ok;
}

DeviceOutput::DeviceOutput(int outputDevice, int recordDriver, unsigned bufferCount)
    : outputDevice_(outputDevice), recordDriver_(recordDriver), bufferCount_(bufferCount) {}

DeviceOutput::~DeviceOutput() {
  std::lock_guard soundLibrary(SoundLibraryLock());
  StopInput();
  CloseInput();
  Stop();
  TerminateSoundLibrary();
}

Result DeviceOutput::Start(Mixer& mixer) {
  std::lock_guard soundLibrary(SoundLibraryLock());
  mixer_ = &mixer;
  PaStreamParameters parameters{};
  parameters.device = outputDevice_;
  parameters.channelCount = kMixChannels;
  parameters.sampleFormat = paFloat32;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(outputDevice_);
  const double blockSeconds = static_cast<double>(mixer.BlockFrames()) / kSampleRate;
  parameters.suggestedLatency =
      std::max(info != nullptr ? info->defaultLowOutputLatency : 0.0, blockSeconds * std::max(bufferCount_, 2u));
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, nullptr, &parameters, kSampleRate, mixer.BlockFrames(), paClipOff, &OutputCallback,
                    this) != paNoError)
    return Result::OutputInit;
  AskForRealTimeThread(stream, outputDevice_);
  stopping_.store(false);
  lost_.store(false);
  Pa_SetStreamFinishedCallback(stream, &OutputFinished);
  if (Pa_StartStream(stream) != paNoError) {
    Pa_CloseStream(stream);
    return Result::OutputInit;
  }
  if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream)) outputLatency_ = streamInfo->outputLatency;
  stream_ = stream;
  return Result::Ok;
}

void DeviceOutput::OutputFinished(void* user) {
  auto* self = static_cast<DeviceOutput*>(user);
  if (self->stopping_.load()) return;
  self->lost_.store(true, std::memory_order_release);
  if (self->lossHandler_) self->lossHandler_(Loss::Output);
}

void DeviceOutput::InputFinished(void* user) {
  auto* self = static_cast<DeviceOutput*>(user);
  self->inputAlive_.store(false, std::memory_order_release);
  if (self->inputStopping_.load()) return;
  // The next recording opens the input anew; one that runs now has lost it.
  if (self->inputActive_.load() && !self->inputCompleted_.load() && self->lossHandler_)
    self->lossHandler_(Loss::Input);
}

void DeviceOutput::Stop() {
  std::lock_guard soundLibrary(SoundLibraryLock());
  if (stream_ == nullptr) return;
  stopping_.store(true);
  Pa_StopStream(static_cast<PaStream*>(stream_));
  Pa_CloseStream(static_cast<PaStream*>(stream_));
  stream_ = nullptr;
}

int DeviceOutput::OutputCallback(const void*, void* output, unsigned long frames,
                                 const PaStreamCallbackTimeInfo* timeInfo, unsigned long flags,
                                 void* user) {
  auto* self = static_cast<DeviceOutput*>(user);
  if ((flags & paOutputUnderflow) != 0) self->underruns_.fetch_add(1, std::memory_order_relaxed);
  float* out = static_cast<float*>(output);
  // PortAudio delivers the block size asked for; anything else is silence
  // rather than a partial mix.
  if (frames != self->mixer_->BlockFrames()) {
    std::memset(out, 0, sizeof(float) * 2 * frames);
    return paContinue;
  }
  const std::uint64_t block = self->mixer_->BlocksMixed();
  self->mixer_->RunBlockRealTime(out);
  // The block a recording starts with keeps its own stamp: the server
  // changes a new stream's latency in its first seconds, so no later
  // block's stamp tells when this one sounded.
  if (timeInfo != nullptr && timeInfo->outputBufferDacTime > 0 && self->mixer_->MarkedBlock() == block) {
    const std::uint32_t sequence = self->dacSequence_.load(std::memory_order_relaxed);
    self->dacSequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    self->dacBlock_.store(block, std::memory_order_relaxed);
    self->dacTime_.store(timeInfo->outputBufferDacTime, std::memory_order_relaxed);
    self->dacSequence_.store(sequence + 2, std::memory_order_release);
  }
  return paContinue;
}

Result DeviceOutput::OpenInput() {
  const PaDeviceIndex device = FindInputDevice(recordDriver_);
  if (device == paNoDevice) return Result::NoDevice;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  // Stereo where the device has it: a mono recording is mixed down from it,
  // so mono and stereo takes share the one stream.
  const int channels = info != nullptr && info->maxInputChannels >= 2 ? 2 : 1;
  PaStreamParameters parameters{};
  parameters.device = device;
  parameters.channelCount = channels;
  parameters.sampleFormat = paInt16;
  // As much room as the output has: a busy machine must not drop input.
  parameters.suggestedLatency = std::max(info != nullptr ? info->defaultLowInputLatency : 0.0,
                                         static_cast<double>(kDefaultBlockFrames) / kSampleRate *
                                             std::max(bufferCount_, 2u));
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, &parameters, nullptr, kSampleRate, kDefaultBlockFrames, paClipOff,
                    &InputCallback, this) != paNoError)
    return Result::Recording;
  AskForRealTimeThread(stream, device);
  streamChannels_ = channels;
  streamFrames_.store(0);
  inputStartCount_.store(0);
  inputLead_.Forget();
  inputStopping_.store(false);
  Pa_SetStreamFinishedCallback(stream, &InputFinished);
  inputAlive_.store(true);
  if (Pa_StartStream(stream) != paNoError) {
    inputAlive_.store(false);
    Pa_CloseStream(stream);
    return Result::Recording;
  }
  inputStream_ = stream;
  return Result::Ok;
}

void DeviceOutput::CloseInput() {
  if (inputStream_ == nullptr) return;
  inputStopping_.store(true);
  Pa_StopStream(static_cast<PaStream*>(inputStream_));
  Pa_CloseStream(static_cast<PaStream*>(inputStream_));
  inputStream_ = nullptr;
  inputAlive_.store(false);
}

Result DeviceOutput::StartInput(std::int16_t* samples, unsigned frames, int channels, bool loop) {
  std::lock_guard soundLibrary(SoundLibraryLock());
  StopInput();
  if (channels < 1 || channels > 2) return Result::InvalidParam;
  // A stream that died is opened anew.
  if (inputStream_ != nullptr && !inputAlive_.load()) CloseInput();
  if (inputStream_ == nullptr) {
    const Result opened = OpenInput();
    if (opened != Result::Ok) return opened;
  }
  std::lock_guard target(targetLock_);
  inputSamples_ = samples;
  inputChannels_ = channels;
  inputFrames_ = frames;
  inputLoop_ = loop;
  inputPosition_.store(0);
  inputFirstFrame_.store(-1);
  inputCompleted_.store(false);
  inputActive_.store(frames > 0);
  return Result::Ok;
}

void DeviceOutput::StopInput() {
  // Once this returns the callback writes no more into the recording.
  std::lock_guard target(targetLock_);
  inputActive_.store(false);
  inputSamples_ = nullptr;
}

bool DeviceOutput::InputRunning() const {
  return inputAlive_.load(std::memory_order_acquire) && inputActive_.load(std::memory_order_acquire) &&
         !inputCompleted_.load(std::memory_order_acquire);
}

int DeviceOutput::InputCallback(const void* input, void*, unsigned long frames,
                                const PaStreamCallbackTimeInfo* timeInfo, unsigned long flags, void* user) {
  RealTimeSection section;
  auto* self = static_cast<DeviceOutput*>(user);
  if ((flags & paInputOverflow) != 0) self->inputOverruns_.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t streamFrame = self->streamFrames_.load(std::memory_order_relaxed);
  const unsigned stamps = self->inputStartCount_.load(std::memory_order_relaxed);
  if (timeInfo != nullptr && timeInfo->inputBufferAdcTime > 0) {
    // Where the stream's frame 0 was taken, as this callback's stamp tells it.
    self->inputStarts_[stamps % kInputStamps].store(
        timeInfo->inputBufferAdcTime - static_cast<double>(streamFrame) / kSampleRate,
        std::memory_order_relaxed);
    self->inputStartCount_.store(stamps + 1, std::memory_order_release);
  }
  self->streamFrames_.store(streamFrame + frames, std::memory_order_release);
  if (!self->targetLock_.try_lock()) return paContinue;
  std::lock_guard target(self->targetLock_, std::adopt_lock);
  if (!self->inputActive_.load(std::memory_order_relaxed) ||
      self->inputCompleted_.load(std::memory_order_relaxed))
    return paContinue;
  if (self->inputFirstFrame_.load(std::memory_order_relaxed) < 0)
    self->inputFirstFrame_.store(static_cast<std::int64_t>(streamFrame), std::memory_order_release);
  const int from = self->streamChannels_;
  const int to = self->inputChannels_;
  const auto* in = static_cast<const std::int16_t*>(input);
  unsigned position = self->inputPosition_.load(std::memory_order_relaxed);
  unsigned long left = frames;
  while (left > 0) {
    if (position >= self->inputFrames_) {
      if (!self->inputLoop_) {
        self->inputPosition_.store(position, std::memory_order_release);
        self->inputCompleted_.store(true, std::memory_order_release);
        return paContinue;
      }
      position = 0;
    }
    const unsigned n = static_cast<unsigned>(std::min<unsigned long>(left, self->inputFrames_ - position));
    std::int16_t* target = self->inputSamples_ + static_cast<std::size_t>(position) * to;
    if (in == nullptr) {
      std::memset(target, 0, sizeof(std::int16_t) * n * static_cast<unsigned>(to));
    } else if (from == to) {
      std::memcpy(target, in, sizeof(std::int16_t) * n * static_cast<unsigned>(to));
    } else if (to == 1) {
      for (unsigned i = 0; i < n; ++i) target[i] = static_cast<std::int16_t>((in[2 * i] + in[2 * i + 1]) / 2);
    } else {
      for (unsigned i = 0; i < n; ++i) target[2 * i] = target[2 * i + 1] = in[i];
    }
    if (in != nullptr) in += static_cast<std::size_t>(n) * from;
    position += n;
    left -= n;
  }
  self->inputPosition_.store(position, std::memory_order_release);
  return paContinue;
}

namespace {
constexpr double kStampWindowSeconds = 0.002;
}  // namespace

bool DeviceOutput::LeadFromStamps(std::uint64_t block, std::int64_t firstFrame, double* seconds) const {
  const unsigned count = inputStartCount_.load(std::memory_order_acquire);
  if (count == 0) return false;
  std::uint64_t known = 0;
  double knownTime = 0;
  for (int attempt = 0;; ++attempt) {
    const std::uint32_t before = dacSequence_.load(std::memory_order_acquire);
    known = dacBlock_.load(std::memory_order_relaxed);
    knownTime = dacTime_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before != 0 && before % 2 == 0 && dacSequence_.load(std::memory_order_relaxed) == before) break;
    if (before == 0 || attempt > 1000) return false;
  }
  if (known != block) return false;  // not stamped (yet)
  // The latest stamps (an input with a clock of its own drifts against the
  // output), but none of the server's first fragments of a new input, which
  // are the least steady.
  const unsigned first = std::max(count - std::min(count, kInputStamps), std::min(count / 4, 100u));
  std::vector<double> starts;
  starts.reserve(count - first);
  for (unsigned i = first; i < count; ++i)
    starts.push_back(inputStarts_[i % kInputStamps].load(std::memory_order_relaxed));
  // The densest 2 ms of the stamps: a stamp is right when the server's
  // report is fresh and off by a varying amount when it is not.
  std::sort(starts.begin(), starts.end());
  std::size_t best = 0, bestCount = 0;
  for (std::size_t low = 0, high = 0; low < starts.size(); ++low) {
    while (high < starts.size() && starts[high] - starts[low] <= kStampWindowSeconds) ++high;
    if (high - low > bestCount) {
      bestCount = high - low;
      best = low;
    }
  }
  *seconds = knownTime - (starts[best + bestCount / 2] + static_cast<double>(firstFrame) / kSampleRate);
  return true;
}

bool DeviceOutput::InputLeadOver(std::uint64_t block, double* seconds) const {
  const std::int64_t firstFrame = inputFirstFrame_.load(std::memory_order_acquire);
  if (seconds == nullptr || firstFrame < 0 || mixer_ == nullptr) return false;
  InputLead::Recording recording;
  recording.markedBlock = block;
  recording.blockFrames = mixer_->BlockFrames();
  recording.firstFrame = firstFrame;
  double fromStamps = 0;
  if (LeadFromStamps(block, firstFrame, &fromStamps)) recording.fromStamps = fromStamps;
  recording.underruns = underruns_.load(std::memory_order_relaxed);
  recording.overruns = inputOverruns_.load(std::memory_order_relaxed);
  const std::optional<double> lead = inputLead_.Of(recording);
  if (!lead) return false;
  *seconds = *lead;
  return true;
}

}  // namespace sound
