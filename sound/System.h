// The sound system: one mixer with its output, its channels, the master
// channel group, sounds and effect units. The program runs several (main,
// preview, one per export); each is independent.
//
// Life: System_Create, the set* calls that shape it, init, then any thread
// may call the rest; release frees everything (objects it made included).
// Every call returns a Result; ErrorString(result) is the text for the user.
//
// Threads: control calls are serialised by one lock that the mixer never
// takes; changes reach the mixer through a pre-sized queue and are heard
// from the next 10 ms block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/Dsp.h"
#include "sound/Output.h"
#include "sound/Result.h"
#include "sound/Sound.h"
#include "sound/Types.h"

namespace sound {

class Mixer;
class RecordInput;
class StreamDecoder;
class Voice;

class System;
[[nodiscard]] Result System_Create(std::unique_ptr<System>& out);

class System {
 public:
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Before init.
  Result setOutput(OutputType output);
  Result getOutput(OutputType* output) const;
  Result setDriver(int driver);
  Result setRecordDriver(int driver);
  Result getNumDrivers(int* count) const;
  // Names of the devices that can record, in record driver order (driver n
  // is names[n - 1]; driver 0 is the default input). Empty off the device.
  Result getRecordDriverNames(std::vector<std::string>* names) const;
  Result setPluginPath(const char* path);  // accepted; there are no plug-ins
  // Only 44100 Hz; output channels 0 (default) or 2.
  Result setSoftwareFormat(int sampleRate, SoundFormat format, int outputChannels, int maxInputChannels,
                           Resampler resampler);
  Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* outputChannels, int* maxInputChannels,
                           Resampler* resampler, int* bits) const;
  // Frames per mix block (441 = 10 ms) and the device's buffer count.
  Result setDSPBufferSize(unsigned frames, int bufferCount);
  Result getDSPBufferSize(unsigned* frames, int* bufferCount) const;
  // How far each stream is decoded ahead.
  Result setStreamBufferSize(unsigned size, TimeUnit unit);
  Result setSoftwareChannels(int count);
  Result setHardwareChannels(int min2d, int max2d, int min3d, int max3d);  // accepted; all mixing is software
  Result setSpeakerMode(SpeakerMode mode);
  // The samples WavWriterNrt writes: Pcm16 (the default, clipped) or Float.
  Result setOutputFileFormat(SoundFormat format);
  // extraDriverData: the file path for WavWriter and WavWriterNrt.
  Result init(int maxChannels, unsigned flags, const char* extraDriverData);
  // WavWriterNrt: mixes exactly one block into the file. Every output: frees
  // what the mixer no longer uses.
  Result update();
  // Stops the output and frees every object of this system.
  Result release();

  Result getMasterChannelGroup(ChannelGroup** group);

  // Encoded bytes in memory. kModeOpenMemoryPoint reads them in place (the
  // caller keeps them until Sound::release); otherwise they are copied.
  // exinfo->length is the byte count.
  Result createStream(const void* data, unsigned mode, const CreateSoundExInfo* exinfo, Sound** sound);
  // Shared immutable bytes: held until the sound is released.
  Result createStream(SharedBytes bytes, unsigned mode, Sound** sound);
  // Bytes that may still be arriving: this call reads the header (and may
  // wait for it); the decoder workers wait for the rest as it plays, so a
  // late range is heard as a gap, never as a stall of the mix.
  Result createStream(std::shared_ptr<ByteSource> source, unsigned mode, Sound** sound);
  // A file path (UTF-8), decoded as it plays; with kModeOpenUser (path null)
  // an empty PCM16 buffer shaped by exinfo (length bytes, channels, 44100).
  Result createSound(const char* path, unsigned mode, const CreateSoundExInfo* exinfo, Sound** sound);
  // Always gives a channel (paused if asked) or an error. With Reuse and a
  // valid *channel, that channel is used again.
  Result playSound(ChannelIndex index, Sound* sound, bool paused, Channel** channel);

  Result createDSP(const DspDescription& description, Dsp** dsp);
  // Unknown type numbers fail with DspUnknownType (EffectType.h).
  Result createDSPByType(int type, Dsp** dsp);

  // Records into a user sound from sample 0 (silence on outputs without an
  // input device).
  Result recordStart(Sound* sound, bool loop);
  Result recordStop();
  Result getRecordPosition(unsigned* position) const;  // in samples (frames)
  // For the recording started last (also after its stop): the mix block it
  // started with, and how many ms after its first frame that block is heard
  // at the input, by the device's time stamps (0 where the mixer records:
  // that recording begins with the block). Recording until the mixer has
  // taken the start and the device has stamped both.
  Result getRecordLead(double* ms, std::uint64_t* block = nullptr) const;
  Result isRecording(bool* recording) const;
  // Records from `input` (not owned; it must outlive the recording) instead
  // of the device; null goes back to the device (silence without one).
  // Takes effect at the next recordStart.
  Result setRecordInput(RecordInput* input);

  // The sound device going away under the Device output. The handler runs
  // once per lost stream on the device's thread: it may only hand the news
  // on (post a message). Set before init.
  Result setDeviceLossHandler(std::function<void(Output::Loss)> handler);
  // Replaces a lost device by the no-sound output: the mixer, channels and
  // sounds stay as they are and the mix goes on paced by the clock. A
  // recording from the device ends; what it recorded stays readable.
  Result fallBackToNoSound();
  bool onNoSoundFallback() const;
  // After a fallback: opens the device again (Ok when the output is the
  // device afterwards); on failure the no-sound output goes on.
  Result reopenDevice();

  Result getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total) const;
  // `count` magnitudes of one side of the mix (channel 0 left, 1 right) from
  // a rectangular window of 2 x count frames.
  Result getSpectrum(float* values, int count, int channel, FftWindow window) const;
  Result getChannelsPlaying(int* count) const;
  // Blocks in which a playing stream had no decoded data (a real-time miss).
  std::uint64_t UnderrunCount() const;
  std::uint64_t BlocksMixed() const;
  // Blocks the device played before the mixer had them ready (0 off the device).
  std::uint64_t DeviceUnderrunCount() const;
  // Record input the device dropped (0 off the device).
  std::uint64_t InputOverrunCount() const;
  // Recordings whose lead the device took from its stamps again because the
  // counted relation to the mix broke (0 off the device).
  std::uint64_t InputRealignmentCount() const;
  // The device's own output latency in seconds (0 when unknown or no device).
  double OutputLatency() const;

 private:
  friend Result System_Create(std::unique_ptr<System>& out);
  friend class Channel;
  friend class ChannelGroup;
  friend class Dsp;
  friend class Sound;

  struct SlotState {
    std::uint64_t generation = 0;
    Voice* voice = nullptr;
    Sound* sound = nullptr;
    Channel* handle = nullptr;
    float volume = 1;
    float pan = 0;
    bool mute = false;
    bool paused = true;
    std::vector<Dsp*> chain;
  };

  System();
  bool Initialized() const { return mixer_ != nullptr; }
  Result Push(const struct MixCommand& command);
  SlotState* SlotOf(const Channel* channel);
  const SlotState* SlotOf(const Channel* channel) const;
  bool SlotPlaying(const SlotState& slot) const;
  Result StopSlot(unsigned slot);
  Result RetireVoice(SlotState& slot);
  Result DetachDsp(Dsp* dsp);
  Result AttachDsp(Dsp* dsp, int slot);
  Result RemoveDsp(Dsp* dsp);
  Result ReleaseDsp(Dsp* dsp);
  Result ReleaseSound(Sound* sound);
  Result AddSound(std::unique_ptr<Sound> sound, Sound** out);
  void CollectGarbage();
  Result RecordStopLocked();
  unsigned StreamChunkCount() const;


  mutable std::mutex mutex_;
  // Set-up, fixed at init.
  OutputType outputType_ = OutputType::Device;
  int driver_ = 0;
  int recordDriver_ = 0;
  unsigned blockFrames_ = kDefaultBlockFrames;
  int bufferCount_ = 4;
  unsigned streamBufferFrames_ = kSampleRate / 2;
  int softwareChannels_ = 64;
  std::string wavPath_;
  SoundFormat fileFormat_ = SoundFormat::Pcm16;

  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<StreamDecoder> decoder_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<ChannelGroup> master_;
  float masterVolume_ = 1;
  std::vector<Dsp*> masterChain_;
  std::vector<SlotState> slots_;
  std::vector<std::unique_ptr<Channel>> handles_;
  std::vector<std::unique_ptr<Sound>> sounds_;
  std::vector<std::unique_ptr<Dsp>> dsps_;
  struct RetiredDsp {
    std::uint64_t serial;
    std::unique_ptr<Dsp> dsp;
  };
  std::vector<RetiredDsp> retiredDsps_;
  struct RetiredBuffer {
    std::uint64_t serial;
    std::shared_ptr<std::vector<std::int16_t>> buffer;
  };
  std::vector<RetiredBuffer> retiredBuffers_;
  Sound* recordSound_ = nullptr;
  std::shared_ptr<std::vector<std::int16_t>> recordBuffer_;
  bool recordOnDevice_ = false;
  std::uint64_t recordStartSerial_ = 0;
  // The device recording's start, marked in the mix (MarkBlock's serial).
  bool leadFromDevice_ = false;
  std::uint64_t recordMarkSerial_ = 0;
  RecordInput* recordInput_ = nullptr;
  // A device recording cut short by a lost device: its last position.
  bool recordHeld_ = false;
  unsigned heldRecordPosition_ = 0;
  std::function<void(Output::Loss)> lossHandler_;
  bool fellBack_ = false;
};

}  // namespace sound
