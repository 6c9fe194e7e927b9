/*
 * The control-side facade over the mixer, the decoder workers and the output. Set-up calls store
 * options under mutex_ until init builds a Mixer, a StreamDecoder and an Output (device, paced or
 * non-real-time WAV) and starts them. Every later change reaches the mixer only as a MixCommand on
 * its queue, while slots_ and the chains mirror what was pushed. Voices, DSP units and record
 * buffers are freed only once mixer_->Applied() reaches the serial noted when they were retired.
 * Sounds are probed once at creation, and the probe's reader is kept for the first playback.
 */
#include "sound/System.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "sound/DeviceOutput.h"
#include "sound/MixCommand.h"
#include "sound/Mixer.h"
#include "sound/NrtWavOutput.h"
#include "sound/PacedOutput.h"
#include "sound/SampleReader.h"
#include "sound/StreamDecoder.h"
#include "sound/Voice.h"

namespace sound {

namespace {
// Room for 65536 pending commands; Push sleeps and retries while a real-time mixer drains them.
constexpr std::size_t kCommandQueueCapacity = 1 << 16;
constexpr int kMaxChannels = 4096;
// Ten seconds of frames at the mix rate is the largest stream buffer setStreamBufferSize accepts.
constexpr unsigned kMaxStreamBufferFrames = 10 * kSampleRate;
}  // namespace

Result System_Create(std::unique_ptr<System>& out) {
  // nothrow new, so an allocation failure comes back as Result::Memory instead of an exception.
  out.reset(new (std::nothrow) System());
  return out ? Result::Ok : Result::Memory;
}

System::System() = default;

// release returns Ok at once when init never succeeded, so destroying an uninitialised System is
// fine.
System::~System() { (void)release(); }

// ---- set-up -------------------------------------------------------------

Result System::setOutput(OutputType output) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  outputType_ = output;
  return Result::Ok;
}

Result System::getOutput(OutputType* output) const {
  if (output == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  *output = outputType_;
  return Result::Ok;
}

Result System::setDriver(int driver) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  if (driver < 0) return Result::InvalidDriver;
  driver_ = driver;
  return Result::Ok;
}

Result System::setRecordDriver(int driver) {
  std::lock_guard lock(mutex_);
  // Unlike setDriver this is accepted after init. It applies the next time a DeviceOutput is
  // created, in init or reopenDevice.
  if (driver < 0) return Result::InvalidDriver;
  recordDriver_ = driver;
  return Result::Ok;
}

Result System::getNumDrivers(int* count) const {
  if (count == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  // Only the device output enumerates drivers; every other output type reports exactly one.
  if (outputType_ == OutputType::Device) return DeviceOutput::CountDrivers(count);
  *count = 1;
  return Result::Ok;
}

Result System::getRecordDriverNames(std::vector<std::string>* names) const {
  if (names == nullptr) return Result::InvalidParam;
  names->clear();
  std::lock_guard lock(mutex_);
  if (outputType_ != OutputType::Device) return Result::Ok;
  return DeviceOutput::InputDeviceNames(names);
}

// The path is only checked for null; nothing is stored.
Result System::setPluginPath(const char* path) { return path != nullptr ? Result::Ok : Result::InvalidParam; }

Result System::setSoftwareFormat(int sampleRate, SoundFormat, int outputChannels, int maxInputChannels,
                                 Resampler) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  // The mix rate and channel count are fixed, so this only checks that the request matches them.
  // outputChannels = 0 means "any". The format and resampler arguments are ignored.
  if (sampleRate != kSampleRate) return Result::Format;
  if (outputChannels != 0 && outputChannels != kMixChannels) return Result::Format;
  if (maxInputChannels < 0) return Result::InvalidParam;
  return Result::Ok;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* outputChannels, int* maxInputChannels,
                                 Resampler* resampler, int* bits) const {
  if (sampleRate) *sampleRate = kSampleRate;
  if (format) *format = SoundFormat::Float;
  if (outputChannels) *outputChannels = kMixChannels;
  // Input channels are reported as the mix channel count, whatever setSoftwareFormat was given.
  if (maxInputChannels) *maxInputChannels = kMixChannels;
  if (resampler) *resampler = Resampler::Linear;
  if (bits) *bits = 32;
  return Result::Ok;
}

Result System::setOutputFileFormat(SoundFormat format) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  if (format != SoundFormat::Pcm16 && format != SoundFormat::Float) return Result::Format;
  fileFormat_ = format;
  return Result::Ok;
}

Result System::setDSPBufferSize(unsigned frames, int bufferCount) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  // Block frames must be 16..kMaxBlockFrames. bufferCount is passed on to DeviceOutput::Create at
  // init.
  if (frames < 16 || frames > kMaxBlockFrames || bufferCount < 1) return Result::InvalidParam;
  blockFrames_ = frames;
  bufferCount_ = bufferCount;
  return Result::Ok;
}

Result System::getDSPBufferSize(unsigned* frames, int* bufferCount) const {
  std::lock_guard lock(mutex_);
  if (frames) *frames = blockFrames_;
  if (bufferCount) *bufferCount = bufferCount_;
  return Result::Ok;
}

Result System::setStreamBufferSize(unsigned size, TimeUnit unit) {
  std::lock_guard lock(mutex_);
  const unsigned long long frames =
      unit == TimeUnit::Ms ? static_cast<unsigned long long>(size) * kSampleRate / 1000 : size;
  if (frames == 0 || frames > kMaxStreamBufferFrames) return Result::InvalidParam;
  // Allowed after init; it only affects voices made by later playSound calls, through
  // StreamChunkCount.
  streamBufferFrames_ = static_cast<unsigned>(frames);
  return Result::Ok;
}

Result System::setSoftwareChannels(int count) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  if (count < 1 || count > kMaxChannels) return Result::InvalidParam;
  softwareChannels_ = count;
  return Result::Ok;
}

Result System::setHardwareChannels(int, int, int, int) { return Result::Ok; }

Result System::setSpeakerMode(SpeakerMode mode) {
  return mode == SpeakerMode::Stereo ? Result::Ok : Result::Unsupported;
}

unsigned System::StreamChunkCount() const {
  // Ceiling division of the stream buffer into chunks, never fewer than three. For example, a
  // buffer of 2.5 chunks of frames rounds up to 3, and 7.2 chunks gives 8.
  return std::max(3u, (streamBufferFrames_ + Voice::kChunkFrames - 1) / Voice::kChunkFrames);
}

Result System::init(int maxChannels, unsigned, const char* extraDriverData) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  if (maxChannels < 1 || maxChannels > kMaxChannels) return Result::InvalidParam;
  // extraDriverData doubles as the WAV path, which the two file outputs cannot start without.
  wavPath_ = extraDriverData != nullptr ? extraDriverData : "";
  const bool writesFile = outputType_ == OutputType::WavWriter || outputType_ == OutputType::WavWriterNrt;
  if (writesFile && wavPath_.empty()) return Result::InvalidParam;

  auto mixer = std::make_unique<Mixer>(static_cast<unsigned>(maxChannels), blockFrames_, kCommandQueueCapacity);
  // The decoder is bound to the mixer's applied counter, which it checks before freeing a retired
  // voice.
  auto decoder = std::make_unique<StreamDecoder>(mixer->AppliedCounter());
  std::unique_ptr<Output> output;
  switch (outputType_) {
    case OutputType::Device: {
      std::unique_ptr<DeviceOutput> device;
      const Result created =
          DeviceOutput::Create(driver_, recordDriver_, static_cast<unsigned>(bufferCount_), device);
      if (created != Result::Ok) return created;
      // The loss handler is installed before the device starts, so a loss during start-up already
      // reaches it.
      device->SetLossHandler(lossHandler_);
      output = std::move(device);
      break;
    }
    case OutputType::NoSound: output = std::make_unique<PacedOutput>(""); break;
    case OutputType::WavWriter: output = std::make_unique<PacedOutput>(wavPath_); break;
    // The non-real-time writer is handed the decoder, whose Progress and WaitForProgress serve a
    // mixer that needs data now.
    case OutputType::WavWriterNrt: output = std::make_unique<NrtWavOutput>(wavPath_, fileFormat_, *decoder); break;
  }
  // Nothing is moved into the members until the output starts. If the start fails, the workers are
  // stopped and slots_ is cleared, leaving the system uninitialised.
  slots_.assign(static_cast<std::size_t>(maxChannels), SlotState{});
  decoder->Start();
  const Result started = output->Start(*mixer);
  if (started != Result::Ok) {
    decoder->Stop();
    slots_.clear();
    return started;
  }
  mixer_ = std::move(mixer);
  decoder_ = std::move(decoder);
  output_ = std::move(output);
  // The master group is created last, only on success.
  master_.reset(new ChannelGroup(this));
  return Result::Ok;
}

Result System::update() {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  Result result = Result::Ok;
  // Non-real-time outputs mix here, one block per update; real-time outputs mix on their own
  // thread.
  if (!output_->IsRealTime()) result = output_->RenderBlock();
  // Frees retired DSP units and record buffers whose serials the mixer has applied.
  CollectGarbage();
  return result;
}

Result System::release() {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::Ok;
  if (recordOnDevice_) output_->StopInput();
  // The order matters. The output stops first, so nothing mixes; the decoder stops next, so no
  // worker is inside a reader; only then are voices, sounds and units freed.
  output_->Stop();  // no mixing after this
  decoder_->Stop();
  output_.reset();
  decoder_.reset();  // frees every voice (and closes the readers)
  handles_.clear();
  sounds_.clear();
  dsps_.clear();
  retiredDsps_.clear();
  retiredBuffers_.clear();
  slots_.clear();
  masterChain_.clear();
  master_.reset();
  recordSound_ = nullptr;
  recordBuffer_.reset();
  recordOnDevice_ = false;
  recordHeld_ = false;
  fellBack_ = false;
  // The mixer goes last: the decoder held a reference to its applied counter, and queued commands
  // point at voices and units freed above.
  mixer_.reset();
  return Result::Ok;
}

Result System::setDeviceLossHandler(std::function<void(Output::Loss)> handler) {
  std::lock_guard lock(mutex_);
  if (Initialized()) return Result::AlreadyInitialized;
  lossHandler_ = std::move(handler);
  return Result::Ok;
}

Result System::fallBackToNoSound() {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // Only a device output falls back, and only once until reopenDevice succeeds.
  if (outputType_ != OutputType::Device || fellBack_) return Result::Ok;
  if (recordOnDevice_) {
    output_->StopInput();
    // The device input position is saved so getRecordPosition keeps reporting it while the
    // recording is held.
    heldRecordPosition_ = output_->InputPosition();
    recordHeld_ = true;
    recordOnDevice_ = false;
  }
  output_->Stop();  // the device's thread has ended; nobody mixes now
  output_ = std::make_unique<PacedOutput>("");
  fellBack_ = true;
  // The mixer keeps all its state; only the thread that drives it changes.
  return output_->Start(*mixer_);
}

bool System::onNoSoundFallback() const {
  std::lock_guard lock(mutex_);
  return fellBack_;
}

Result System::reopenDevice() {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  if (outputType_ != OutputType::Device) return Result::Unsupported;
  if (!fellBack_) return Result::Ok;
  std::unique_ptr<DeviceOutput> device;
  const Result created = DeviceOutput::Create(driver_, recordDriver_, static_cast<unsigned>(bufferCount_), device);
  // A failed device creation leaves the paced fallback running untouched.
  if (created != Result::Ok) return created;
  device->SetLossHandler(lossHandler_);
  // One thread mixes at a time: the paced thread ends before the device starts.
  output_->Stop();
  const Result started = device->Start(*mixer_);
  if (started != Result::Ok) {
    (void)output_->Start(*mixer_);
    return started;
  }
  output_ = std::move(device);
  fellBack_ = false;
  return Result::Ok;
}

// ---- plumbing ----------------------------------------------------------

Result System::Push(const MixCommand& command) {
  // Up to 1000 retries 1 ms apart (about one second) while a real-time output drains the queue. A
  // non-real-time queue empties only in update, so it fails at once.
  for (int attempt = 0; !mixer_->Push(command); ++attempt) {
    // Only a running real-time mixer drains the queue without us.
    if (!output_->IsRealTime() || attempt >= 1000) return Result::CommandQueueFull;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Result::Ok;
}

void System::CollectGarbage() {
  // An item retired at serial s is freed once the mixer has applied s commands. For example,
  // retired at 40 with 39 applied, it is kept.
  const std::uint64_t applied = mixer_->Applied();
  std::erase_if(retiredDsps_, [applied](const RetiredDsp& r) { return r.serial <= applied; });
  std::erase_if(retiredBuffers_, [applied](const RetiredBuffer& r) { return r.serial <= applied; });
}

System::SlotState* System::SlotOf(const Channel* channel) {
  // Rejects null, foreign, out-of-range and stale handles. Each new playSound allocation bumps the
  // slot's generation, so older handles to that slot stop matching.
  if (channel == nullptr || channel->system_ != this || !Initialized() || channel->slot_ >= slots_.size())
    return nullptr;
  SlotState& slot = slots_[channel->slot_];
  return slot.generation == channel->generation_ ? &slot : nullptr;
}

const System::SlotState* System::SlotOf(const Channel* channel) const {
  return const_cast<System*>(this)->SlotOf(channel);
}

// A slot counts as playing while its voice has not ended, even when paused.
bool System::SlotPlaying(const SlotState& slot) const { return slot.voice != nullptr && !slot.voice->Ended(); }

Result System::RetireVoice(SlotState& slot) {
  if (slot.voice == nullptr) return Result::Ok;
  // Pushed() counts commands pushed so far, including the one that took the voice off its slot, so
  // the voice outlives every command that can still reach it.
  decoder_->Retire(slot.voice, mixer_->Pushed());
  slot.voice = nullptr;
  slot.sound = nullptr;
  return Result::Ok;
}

Result System::StopSlot(unsigned index) {
  SlotState& slot = slots_[index];
  if (slot.voice == nullptr) return Result::Ok;
  // A SetVoice command with no voice assigned, sent to clear the slot in the mixer.
  MixCommand command{MixCommand::Kind::SetVoice};
  command.slot = static_cast<int>(index);
  const Result pushed = Push(command);
  // If the queue is full the voice stays in the slot and in the mirror, so both sides still agree.
  if (pushed != Result::Ok) return pushed;
  return RetireVoice(slot);
}

// ---- sounds ------------------------------------------------------------

Result System::AddSound(std::unique_ptr<Sound> sound, Sound** out) {
  std::unique_ptr<SampleReader> reader;
  // The probe opens a reader to learn channels, length, type and bits. Any open failure rejects
  // the sound before it is listed.
  const Result opened = sound->OpenReader(reader);
  if (opened != Result::Ok) return opened;
  sound->channels_ = reader->Channels();
  sound->frames_ = reader->Frames();
  sound->type_ = reader->Type();
  sound->bits_ = reader->BitsPerSample();
  // The probe's reader is kept so the first playSound does not open the source again.
  sound->spareReader_ = std::move(reader);
  *out = sound.get();
  sounds_.push_back(std::move(sound));
  return Result::Ok;
}

Result System::createStream(const void* data, unsigned mode, const CreateSoundExInfo* exinfo, Sound** sound) {
  if (data == nullptr || sound == nullptr || exinfo == nullptr || exinfo->length == 0) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  std::unique_ptr<Sound> created(new Sound(this, mode));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // With kModeOpenMemoryPoint the caller's bytes are read in place and must outlive the sound.
  // Otherwise they are copied into shared storage.
  if (mode & kModeOpenMemoryPoint) {
    created->pointBytes_ = bytes;
    created->pointSize_ = exinfo->length;
  } else {
    try {
      created->sharedBytes_ = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + exinfo->length);
    } catch (const std::bad_alloc&) {
      return Result::Memory;
    }
  }
  return AddSound(std::move(created), sound);
}

Result System::createStream(SharedBytes bytes, unsigned mode, Sound** sound) {
  if (!bytes || bytes->empty() || sound == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // These bytes are held by shared ownership, so the point flag is dropped from the mode getMode
  // reports.
  std::unique_ptr<Sound> created(new Sound(this, mode & ~static_cast<unsigned>(kModeOpenMemoryPoint)));
  created->sharedBytes_ = std::move(bytes);
  return AddSound(std::move(created), sound);
}

Result System::createStream(std::shared_ptr<ByteSource> source, unsigned mode, Sound** sound) {
  if (!source || source->Size() == 0 || sound == nullptr) return Result::InvalidParam;
  std::unique_ptr<Sound> created;
  {
    std::lock_guard lock(mutex_);
    if (!Initialized()) return Result::NotInitialized;
    created.reset(new Sound(this, mode & ~static_cast<unsigned>(kModeOpenMemoryPoint)));
  }
  created->source_ = std::move(source);
  // The probe may wait for bytes: outside the lock, so the rest of the system
  // goes on meanwhile.
  std::unique_ptr<SampleReader> reader;
  const Result opened = created->OpenReader(reader);
  if (opened != Result::Ok) return opened;
  // The lock is taken again and Initialized rechecked, since release may have run during the
  // probe.
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  created->channels_ = reader->Channels();
  created->frames_ = reader->Frames();
  created->type_ = reader->Type();
  created->bits_ = reader->BitsPerSample();
  created->spareReader_ = std::move(reader);
  *sound = created.get();
  sounds_.push_back(std::move(created));
  return Result::Ok;
}

Result System::createSound(const char* path, unsigned mode, const CreateSoundExInfo* exinfo, Sound** sound) {
  if (sound == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  if (mode & kModeOpenUser) {
    if (exinfo == nullptr || exinfo->numChannels < 1 || exinfo->numChannels > 2 || exinfo->length == 0)
      return Result::InvalidParam;
    if (exinfo->format != SoundFormat::Pcm16 && exinfo->format != SoundFormat::None) return Result::Format;
    if (exinfo->defaultFrequency != 0 && exinfo->defaultFrequency != kSampleRate) return Result::Format;
    // The length is in bytes and frames round down. For example, 10 bytes of stereo give 10 / 4 =
    // 2 frames, and less than one frame fails.
    const std::size_t frames = exinfo->length / (sizeof(std::int16_t) * static_cast<unsigned>(exinfo->numChannels));
    if (frames == 0) return Result::InvalidParam;
    std::unique_ptr<Sound> created(new Sound(this, mode));
    try {
      // A zero-filled buffer of frames × channels samples; recording writes into it.
      created->user_ = std::make_shared<std::vector<std::int16_t>>(frames * static_cast<unsigned>(exinfo->numChannels));
    } catch (const std::bad_alloc&) {
      return Result::Memory;
    }
    created->channels_ = exinfo->numChannels;
    created->frames_ = static_cast<std::int64_t>(frames);
    created->type_ = SoundType::User;
    created->bits_ = 16;
    *sound = created.get();
    sounds_.push_back(std::move(created));
    return Result::Ok;
  }
  if (path == nullptr || *path == '\0') return Result::InvalidParam;
  std::unique_ptr<Sound> created(new Sound(this, mode));
  created->path_ = path;
  return AddSound(std::move(created), sound);
}

Result System::ReleaseSound(Sound* sound) {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  auto it = std::find_if(sounds_.begin(), sounds_.end(), [sound](const auto& s) { return s.get() == sound; });
  if (it == sounds_.end()) return Result::InvalidHandle;
  for (unsigned i = 0; i < slots_.size(); ++i) {
    // Every channel playing the sound is stopped first, so the mixer gives up its voices before
    // the bytes can go.
    if (slots_[i].sound == sound) (void)StopSlot(i);
  }
  if (recordSound_ == sound) (void)RecordStopLocked();
  // After this no reader touches the sound's bytes.
  decoder_->DropSound(sound);
  // Erasing frees the Sound only after DropSound returned, so no worker is left in one of its
  // readers.
  sounds_.erase(it);
  return Result::Ok;
}

// ---- channels ----------------------------------------------------------

Result System::playSound(ChannelIndex index, Sound* sound, bool paused, Channel** channel) {
  if (sound == nullptr || channel == nullptr || sound->system_ != this) return Result::InvalidParam;
  // Only Free and Reuse are supported channel indices.
  if (index != ChannelIndex::Free && index != ChannelIndex::Reuse) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // User buffers have no reader, so they cannot be played.
  if (sound->IsUser()) return Result::Unsupported;

  std::unique_ptr<SampleReader> reader;
  // The first playback takes the probe's reader; later ones open a fresh reader, so each channel
  // decodes independently.
  if (sound->spareReader_) {
    reader = std::move(sound->spareReader_);
  } else {
    const Result opened = sound->OpenReader(reader);
    if (opened != Result::Ok) return opened;
  }
  std::unique_ptr<Voice> voice;
  try {
    // The chunk count comes from the stream buffer size at this moment.
    voice = std::make_unique<Voice>(std::move(reader), sound, (sound->mode_ & kModeLoopNormal) != 0,
                                    StreamChunkCount());
  } catch (const std::bad_alloc&) {
    return Result::Memory;
  }

  Channel* handle = nullptr;
  unsigned index_ = 0;
  // Reuse keeps the caller's handle and slot only while that handle is still valid; otherwise a
  // free slot is allocated as for Free.
  if (index == ChannelIndex::Reuse && SlotOf(*channel) != nullptr) {
    handle = *channel;
    index_ = handle->slot_;
  } else {
    // The first slot that is not playing: one that is empty or whose voice has ended. A paused
    // voice still blocks its slot.
    auto free = std::find_if(slots_.begin(), slots_.end(), [this](const SlotState& s) { return !SlotPlaying(s); });
    if (free == slots_.end()) return Result::ChannelAlloc;
    index_ = static_cast<unsigned>(free - slots_.begin());
    SlotState& slot = *free;
    // Bumping the generation invalidates every earlier handle to this slot.
    ++slot.generation;
    handles_.push_back(std::unique_ptr<Channel>(new Channel(this, index_, slot.generation)));
    handle = handles_.back().get();
    // A fresh channel starts clean: no units, unity gain, centre, unmuted.
    while (!slot.chain.empty()) (void)DetachDsp(slot.chain.front());
    slot.volume = 1;
    slot.pan = 0;
    slot.mute = false;
    MixCommand volume{MixCommand::Kind::SetVolume};
    volume.slot = static_cast<int>(index_);
    volume.value = 1;
    MixCommand pan{MixCommand::Kind::SetPan};
    pan.slot = volume.slot;
    MixCommand mute{MixCommand::Kind::SetMute};
    mute.slot = volume.slot;
    if (Push(volume) != Result::Ok || Push(pan) != Result::Ok || Push(mute) != Result::Ok)
      return Result::CommandQueueFull;
  }
  SlotState& slot = slots_[index_];
  // The mixer takes commands in queue order, so the pause state is in place before the voice
  // arrives.
  MixCommand pause{MixCommand::Kind::SetPaused};
  pause.slot = static_cast<int>(index_);
  pause.flag = paused;
  MixCommand assign{MixCommand::Kind::SetVoice};
  assign.slot = pause.slot;
  assign.voice = voice.get();
  if (Push(pause) != Result::Ok || Push(assign) != Result::Ok) return Result::CommandQueueFull;
  (void)RetireVoice(slot);
  slot.voice = voice.get();
  slot.sound = sound;
  slot.paused = paused;
  slot.handle = handle;
  if (!paused) voice->MarkStarted();
  // The decoder now owns the voice; slot.voice is a non-owning pointer that lasts until
  // RetireVoice.
  decoder_->Add(std::move(voice));
  *channel = handle;
  CollectGarbage();
  return Result::Ok;
}

Result System::getChannelsPlaying(int* count) const {
  if (count == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  *count = 0;
  for (const SlotState& slot : slots_) {
    // Paused channels are not counted.
    if (SlotPlaying(slot) && !slot.paused) ++*count;
  }
  return Result::Ok;
}

// ---- effect units ------------------------------------------------------

Result System::createDSP(const DspDescription& description, Dsp** dsp) {
  // A user unit must at least supply a read callback.
  if (dsp == nullptr || description.read == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // Units start detached; AttachDsp places them in a chain.
  dsps_.push_back(std::unique_ptr<Dsp>(new Dsp(this, nullptr, nullptr, description)));
  *dsp = dsps_.back().get();
  return Result::Ok;
}

Result System::createDSPByType(int type, Dsp** dsp) {
  if (dsp == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  const EffectInfo* info = FindEffectInfo(type);
  if (info == nullptr) return Result::DspUnknownType;
  std::unique_ptr<Effect> effect;
  try {
    effect = CreateEffect(info->type);
  } catch (const std::bad_alloc&) {
    return Result::Memory;
  }
  dsps_.push_back(std::unique_ptr<Dsp>(new Dsp(this, info, std::move(effect), DspDescription{})));
  *dsp = dsps_.back().get();
  return Result::Ok;
}

Result System::AttachDsp(Dsp* dsp, int slotIndex) {
  if (dsp == nullptr || dsp->system_ != this) return Result::InvalidParam;
  // A unit sits in at most one chain, so it is detached first; a failed detach aborts the move.
  if (dsp->place_ != Dsp::Place::None) {
    const Result detached = DetachDsp(dsp);
    if (detached != Result::Ok) return detached;
  }
  const bool master = slotIndex == Mixer::kMasterSlot;
  std::vector<Dsp*>& chain = master ? masterChain_ : slots_[static_cast<std::size_t>(slotIndex)].chain;
  // The mirror chain enforces the mixer's per-chain limit before anything is pushed.
  if (chain.size() >= (master ? Mixer::kMaxMasterUnits : Mixer::kMaxChannelUnits)) return Result::DspTooMany;
  MixCommand command{MixCommand::Kind::AddDsp};
  command.slot = slotIndex;
  command.dsp = dsp;
  const Result pushed = Push(command);
  if (pushed != Result::Ok) return pushed;
  // The mirror changes only after the command was queued, so a full queue leaves both sides as
  // before.
  chain.push_back(dsp);
  dsp->place_ = master ? Dsp::Place::Master : Dsp::Place::Channel;
  dsp->placeSlot_ = master ? 0 : static_cast<unsigned>(slotIndex);
  return Result::Ok;
}

Result System::DetachDsp(Dsp* dsp) {
  if (dsp->place_ == Dsp::Place::None) return Result::Ok;
  const bool master = dsp->place_ == Dsp::Place::Master;
  MixCommand command{MixCommand::Kind::RemoveDsp};
  command.slot = master ? Mixer::kMasterSlot : static_cast<int>(dsp->placeSlot_);
  command.dsp = dsp;
  const Result pushed = Push(command);
  if (pushed != Result::Ok) return pushed;
  std::vector<Dsp*>& chain = master ? masterChain_ : slots_[dsp->placeSlot_].chain;
  std::erase(chain, dsp);
  dsp->place_ = Dsp::Place::None;
  return Result::Ok;
}

Result System::RemoveDsp(Dsp* dsp) {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  return DetachDsp(dsp);
}

Result System::ReleaseDsp(Dsp* dsp) {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  auto it = std::find_if(dsps_.begin(), dsps_.end(), [dsp](const auto& d) { return d.get() == dsp; });
  if (it == dsps_.end()) return Result::InvalidHandle;
  const Result detached = DetachDsp(dsp);
  if (detached != Result::Ok) return detached;
  // Kept alive until the mixer has applied every command pushed so far, including the RemoveDsp
  // from DetachDsp.
  retiredDsps_.push_back(RetiredDsp{mixer_->Pushed(), std::move(*it)});
  dsps_.erase(it);
  CollectGarbage();
  return Result::Ok;
}

// ---- recording ---------------------------------------------------------

Result System::recordStart(Sound* sound, bool loop) {
  if (sound == nullptr || sound->system_ != this) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  if (!sound->IsUser()) return Result::NotUserSound;
  (void)RecordStopLocked();
  std::vector<std::int16_t>& samples = *sound->user_;
  // The frame count is samples / channels; the buffer was sized as whole frames at creation.
  const unsigned frames = static_cast<unsigned>(samples.size() / static_cast<unsigned>(sound->channels_));
  // An output with input records from the device itself unless a RecordInput was set. Otherwise
  // the mixer records, told by a command.
  if (output_->HasInput() && recordInput_ == nullptr) {
    // The block the recording starts with, marked before the input stream
    // (which takes a while to open) so that it is the block of the changes
    // made just before this call.
    const Result marked = Push(MixCommand{MixCommand::Kind::MarkBlock});
    if (marked != Result::Ok) return marked;
    // getRecordLead waits until the mixer has applied this MarkBlock before reporting a lead.
    recordMarkSerial_ = mixer_->Pushed();
    const Result started = output_->StartInput(samples.data(), frames, sound->channels_, loop);
    if (started != Result::Ok) return started;
    recordOnDevice_ = true;
    leadFromDevice_ = true;
  } else {
    MixCommand command{MixCommand::Kind::RecordStart};
    command.samples = samples.data();
    command.frames = frames;
    command.channels = sound->channels_;
    command.flag = loop;
    command.input = recordInput_;
    const Result pushed = Push(command);
    if (pushed != Result::Ok) return pushed;
    // getRecordLead and isRecording compare Applied() with this serial to know whether the mixer
    // has taken the start.
    recordStartSerial_ = mixer_->Pushed();
    recordOnDevice_ = false;
    leadFromDevice_ = false;
  }
  recordSound_ = sound;
  // This shared reference keeps the buffer alive even if the sound is released while the mixer
  // still writes into it.
  recordBuffer_ = sound->user_;
  return Result::Ok;
}

Result System::RecordStopLocked() {
  if (recordSound_ == nullptr) return Result::Ok;
  // A held recording already stopped its input at fall-back; only the flag is cleared.
  if (recordHeld_) {
    recordHeld_ = false;
  } else if (recordOnDevice_) {
    output_->StopInput();  // returns once the input callback has finished
  } else {
    const Result pushed = Push(MixCommand{MixCommand::Kind::RecordStop});
    if (pushed != Result::Ok) return pushed;
    // The mixer may still write into the buffer until it takes the stop.
    retiredBuffers_.push_back(RetiredBuffer{mixer_->Pushed(), recordBuffer_});
  }
  recordSound_ = nullptr;
  recordBuffer_.reset();
  return Result::Ok;
}

Result System::recordStop() {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  return RecordStopLocked();
}

Result System::getRecordPosition(unsigned* position) const {
  if (position == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // While held, the position saved at fall-back is reported instead of asking the paced output.
  if (recordHeld_) *position = heldRecordPosition_;
  else *position = recordOnDevice_ ? output_->InputPosition() : mixer_->RecordPosition();
  return Result::Ok;
}

Result System::getRecordLead(double* ms, std::uint64_t* block) const {
  if (ms == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  *ms = 0;
  // Until the mixer has applied the mark (device input) or the start command, no lead is known, so
  // Recording is returned with ms at 0.
  if (mixer_->Applied() < (leadFromDevice_ ? recordMarkSerial_ : recordStartSerial_)) return Result::Recording;
  if (block != nullptr) *block = mixer_->MarkedBlock();
  if (!leadFromDevice_) return Result::Ok;
  double seconds = 0;
  // The device side reports Recording until it can measure its input against the marked block.
  if (!output_->InputLeadOver(mixer_->MarkedBlock(), &seconds)) return Result::Recording;
  *ms = seconds * 1000;
  return Result::Ok;
}

Result System::setRecordInput(RecordInput* input) {
  std::lock_guard lock(mutex_);
  // Only stored; it is read by the next recordStart, not by a recording already running.
  recordInput_ = input;
  return Result::Ok;
}

Result System::isRecording(bool* recording) const {
  if (recording == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  if (recordSound_ == nullptr || recordHeld_) {
    *recording = false;
  } else if (recordOnDevice_) {
    *recording = output_->InputRunning();
  } else {
    // Until the mixer takes the start it counts as recording.
    *recording = mixer_->Applied() < recordStartSerial_ || mixer_->Recording();
  }
  return Result::Ok;
}

// ---- figures -----------------------------------------------------------

Result System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total) const {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  const float mix = mixer_->CpuPercent();
  const float decode = decoder_->CpuPercent();
  if (dsp) *dsp = mix;
  if (stream) *stream = decode;
  if (geometry) *geometry = 0;
  if (update) *update = 0;
  // Each figure is a percent of one core, so the total can exceed 100.
  if (total) *total = mix + decode;
  return Result::Ok;
}

Result System::getSpectrum(float* values, int count, int channel, FftWindow) const {
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  // Compute checks count and channel itself and returns InvalidParam when they are out of range.
  return mixer_->GetSpectrum().Compute(values, count, channel);
}

std::uint64_t System::UnderrunCount() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? mixer_->Underruns() : 0;
}

std::uint64_t System::DeviceUnderrunCount() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? output_->DeviceUnderruns() : 0;
}

std::uint64_t System::InputOverrunCount() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? output_->InputOverruns() : 0;
}

std::uint64_t System::InputRealignmentCount() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? output_->InputRealignments() : 0;
}

double System::OutputLatency() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? output_->OutputLatency() : 0;
}

std::uint64_t System::BlocksMixed() const {
  std::lock_guard lock(mutex_);
  return Initialized() ? mixer_->BlocksMixed() : 0;
}

Result System::getMasterChannelGroup(ChannelGroup** group) {
  if (group == nullptr) return Result::InvalidParam;
  std::lock_guard lock(mutex_);
  if (!Initialized()) return Result::NotInitialized;
  *group = master_.get();
  return Result::Ok;
}

}  // namespace sound
