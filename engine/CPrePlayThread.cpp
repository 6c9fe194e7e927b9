/*
 * Runs the preview player's request loop on its own worker thread. RequestPreview and
 * CancelPreview only change the lock-protected request fields, and RequestPreview posts a request
 * message when the thread is idle. ServeRequests then drains pending requests one at a time
 * through Fetch, whose start hook hands the arriving buffer to PlayPreview. PlayPreview opens a
 * stream over a ProgressiveByteSource and starts a channel; StopPreview tears down source waits,
 * channel, sound and buffer. The sound system lives from the thread's start hook to its exit hook.
 */
#include "engine/CPrePlayThread.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/ProgressiveByteSource.h"

namespace engine {
namespace {
// Three chunks: the smallest start of a preview holds at least this much of
// the package's beginning.
constexpr std::size_t kHeadBytes = 12288;
}  // namespace

PreviewFetchFunction MakePreviewFetcher(services::PreviewFetchConfig config) {
  // The config is moved into the closure once and reused by every call.
  return [config = std::move(config)](const services::PreviewFetchRequest& request,
                                      const services::PreviewFetchHooks& hooks) {
    return services::FetchPreview(config, request, hooks);
  };
}

CPrePlayThread::CPrePlayThread(PreviewFetchFunction fetch, PreviewStateSink states)
    : fetch_(std::move(fetch)), states_(std::move(states)) {}

CPrePlayThread::~CPrePlayThread() { Stop(); }

bool CPrePlayThread::Start(PreviewOutput output) {
  output_ = std::move(output);
  platform::WorkerThread::Hooks hooks;
  hooks.onStart = [this] { InitSoundSystem(); };
  hooks.onMessage = [this](uint32_t message, uintptr_t, intptr_t) { HandleMessage(message); };
  hooks.onExit = [this] { ReleaseSoundSystem(); };
  return thread_.Start(std::move(hooks));
}

void CPrePlayThread::Stop() { thread_.Stop(); }

void CPrePlayThread::InitSoundSystem() {
  // make returns an empty pointer on any failed step: the chain of && stops at the first failure,
  // and the half-made system is then released.
  const auto make = [this](sound::OutputType type) {
    std::unique_ptr<sound::System> system;
    if (sound::System_Create(system) != sound::Result::Ok) return system;
    int rate = 0, outputs = 0, inputs = 0, bits = 0;
    sound::SoundFormat format = sound::SoundFormat::Pcm16;
    sound::Resampler resampler = sound::Resampler::Linear;
    const bool ok =
        system->setPluginPath("plugins") == sound::Result::Ok &&
        system->setSpeakerMode(sound::SpeakerMode::Stereo) == sound::Result::Ok &&
        system->setOutput(type) == sound::Result::Ok && system->setDriver(0) == sound::Result::Ok &&
        system->setRecordDriver(0) == sound::Result::Ok &&
        system->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler, &bits) == sound::Result::Ok &&
        system->setSoftwareFormat(44100, format, outputs, inputs, resampler) == sound::Result::Ok &&
        system->setSoftwareChannels(1000) == sound::Result::Ok &&
        system->setHardwareChannels(1, 1, 1, 1) == sound::Result::Ok &&
        system->init(1000, sound::kInitNormal, output_.wavPath.empty() ? nullptr : output_.wavPath.c_str()) ==
            sound::Result::Ok;
    if (!ok) {
      (void)system->release();
      system.reset();
    }
    return system;
  };
  system_ = make(output_.type);
  // A machine without a sound device still previews silently, like the main system.
  if (!system_ && output_.type == sound::OutputType::Device) system_ = make(sound::OutputType::NoSound);
  // A failed lookup leaves master_ null but keeps the system.
  if (system_ && system_->getMasterChannelGroup(&master_) != sound::Result::Ok) master_ = nullptr;
}

void CPrePlayThread::ReleaseSoundSystem() {
  {
    std::lock_guard guard(lock_);
    // Anything still playing is stopped under the lock before the system that owns it is released.
    StopPreview();
  }
  if (system_) (void)system_->release();
  master_ = nullptr;
}

void CPrePlayThread::HandleMessage(uint32_t message) {
  if (message == platform::kThreadRequestMessage) ServeRequests();
}

void CPrePlayThread::RequestPreview(const std::string& fileName, const std::string& startAndEnd,
                                    const std::string& extra) {
  // An empty name would read as "no request" in TakePending, so it is dropped here.
  if (fileName.empty()) return;
  bool post = false;
  {
    std::lock_guard guard(lock_);
    // Overwrites any pending request, so only the latest survives.
    pending_ = Request{fileName, startAndEnd, extra};
    // While the thread is busy, its loop takes the new request after the current fetch, so no
    // second message is posted.
    post = !busy_;
  }
  if (post) thread_.PostThreadMessage(platform::kThreadRequestMessage);
}

void CPrePlayThread::CancelPreview() {
  std::lock_guard guard(lock_);
  // During a fetch the preview belongs to the thread, so the cancel is only flagged; the fetch's
  // cancelled hook and ServeRequests act on it.
  if (busy_)
    cancelAsked_ = true;
  else
    StopPreview();
  pending_ = Request{};
}

void CPrePlayThread::SetVolume(int volume) { volume_.store(std::clamp(volume, 0, 1000)); }

bool CPrePlayThread::TakePending(Request& out) {
  // Clearing cancelAsked_ here means a cancel made before this request cannot stop it.
  if (pending_.name.empty()) return false;
  out = std::move(pending_);
  pending_ = Request{};
  cancelAsked_ = false;
  return true;
}

void CPrePlayThread::ServeRequests() {
  Request request;
  {
    std::lock_guard guard(lock_);
    // busy_ is set before the take so that a RequestPreview arriving now posts no second message.
    // It is cleared under the same lock when nothing is left.
    busy_ = true;
    if (!TakePending(request)) {
      busy_ = false;
      return;
    }
  }
  for (;;) {
    {
      std::lock_guard guard(lock_);
      // Each request first stops the previous preview, so only one plays at a time.
      StopPreview();
    }
    Fetch(request);
    std::lock_guard guard(lock_);
    // A cancel that came during the fetch stops whatever the fetch started.
    if (cancelAsked_) {
      cancelAsked_ = false;
      StopPreview();
    }
    // A request stored after a cancel (the UI cancels, then asks for the next
    // preview) is served too rather than left waiting for another request.
    if (!TakePending(request)) {
      busy_ = false;
      return;
    }
  }
}

void CPrePlayThread::Fetch(const Request& request) {
  ++fetches_;
  PostState(PreviewState::Loading);
  services::PreviewFetchRequest fetchRequest;
  fetchRequest.name = request.name;
  fetchRequest.startAndEnd = request.startAndEnd;
  fetchRequest.logContext = {request.name, request.startAndEnd, request.extra};
  services::PreviewFetchHooks hooks;
  // The fetcher polls this to abandon the fetch once CancelPreview has flagged it.
  hooks.cancelled = [this] {
    std::lock_guard guard(lock_);
    return cancelAsked_;
  };
  // May run before the fetch returns, with a buffer still filling; PlayPreview then plays while
  // bytes keep arriving.
  hooks.startPreview = [this](std::shared_ptr<services::ProgressiveSoundBuffer> buffer, int startMs, int endMs) {
    {
      std::lock_guard guard(lock_);
      bytes_ = std::move(buffer);
      startMs_ = startMs;
      endMs_ = endMs;
    }
    PlayPreview();
  };
  {
    std::lock_guard guard(lock_);
    // Reset for each fetch, so the reopen test and the final state refer to this request only.
    played_ = false;
    openFailed_ = false;
  }
  const services::PreviewFetchResult result =
      fetch_ ? fetch_(fetchRequest, hooks) : services::PreviewFetchResult::Failed;

  bool reopen = false;
  {
    std::lock_guard guard(lock_);
    // No more bytes come: decoder reads take what is there from now on.
    if (source_) source_->StopWaiting();
    // A second open is tried only when the fetch started a preview, the first open failed, nothing
    // plays, no cancel is pending and the buffer is now complete.
    reopen = result == services::PreviewFetchResult::Started && openFailed_ && !played_ && !cancelAsked_ &&
             bytes_ && bytes_->Complete();
  }
  if (reopen) PlayPreview();
  bool played = false;
  {
    std::lock_guard guard(lock_);
    played = played_;
  }
  // Stopped is posted only when no preview played, so each Loading is followed by Started or
  // Stopped.
  if (!played) PostState(PreviewState::Stopped);
}

void CPrePlayThread::PlayPreview() {
  std::unique_lock guard(lock_);
  // With no bytes or no sound system the preview does nothing; played_ stays false and Fetch posts
  // Stopped.
  if (!bytes_ || bytes_->size() == 0 || !system_) return;
  // A second start of the same fetch (the reopen) replaces the first attempt.
  if (sound_ != nullptr) {
    (void)sound_->release();
    sound_ = nullptr;
    channel_ = nullptr;
  }
  // The stream's header pages must be in before it is opened (a decoder that
  // fails halfway through them also leaks); until then wait for completion.
  if (!bytes_->Complete()) {
    // Reads up to kHeadBytes, or the whole buffer if it is smaller: with 5000 bytes in, it reads
    // 5000.
    std::string head(std::min(bytes_->size(), kHeadBytes), '\0');
    // The zero timeout returns only what is already there; a short read means the head is not in,
    // so the open waits for the second attempt.
    if (bytes_->ReadAt(0, head.data(), head.size(), std::chrono::milliseconds(0)) != head.size()) {
      openFailed_ = true;
      return;
    }
  }
  auto source = std::make_shared<ProgressiveByteSource>(bytes_, std::this_thread::get_id());
  source_ = source;
  // The open may read the header; no UI call waits on lock_ for long, but
  // keep it out of the lock anyway.
  guard.unlock();
  sound::Sound* sound = nullptr;
  const sound::Result created = system_->createStream(source, sound::kModeSoftware | sound::kModeOpenMemory, &sound);
  guard.lock();
  if (created != sound::Result::Ok) {
    openFailed_ = true;
    return;
  }
  // source_ differs when StopPreview or another PlayPreview ran while the lock was released; the
  // stale sound is released instead of played.
  if (source_ != source || cancelAsked_) {  // stopped meanwhile
    (void)sound->release();
    return;
  }
  unsigned lengthMs = 0;
  (void)sound->getLength(&lengthMs, sound::TimeUnit::Ms);
  // A length of UINT32_MAX with the buffer still incomplete means the length is not known yet.
  if (lengthMs == UINT32_MAX && !bytes_->Complete()) {
    // The stream's end was not in yet, so neither is its length (needed for
    // the start position): open again once complete.
    (void)sound->release();
    openFailed_ = true;
    return;
  }
  sound_ = sound;
  sound::Channel* channel = nullptr;
  // The channel starts paused, so position, volume and pan are set before anything is heard;
  // setPaused(false) below starts it.
  if (system_->playSound(sound::ChannelIndex::Free, sound_, true, &channel) != sound::Result::Ok) return;
  channel_ = channel;
  // A start of 0 needs no seek; if the seek fails, the preview plays from the beginning instead.
  if (startMs_ != 0 && channel_->setPosition(static_cast<unsigned>(startMs_), sound::TimeUnit::Ms) != sound::Result::Ok)
    (void)channel_->setPosition(0, sound::TimeUnit::Ms);
  (void)channel_->setVolume(static_cast<float>(volume_.load() / 1000.0));
  (void)channel_->setPan(0);
  if (channel_->setPaused(false) != sound::Result::Ok) return;
  played_ = true;
  // The lock is released before posting, so the state sink never runs under lock_.
  guard.unlock();
  PostState(PreviewState::Started);
}

void CPrePlayThread::StopPreview() {
  // StopWaiting comes first so that a decoder read blocked on missing bytes returns before the
  // sound is released.
  if (source_) source_->StopWaiting();
  if (channel_ != nullptr) (void)channel_->stop();
  if (sound_ != nullptr) (void)sound_->release();
  channel_ = nullptr;
  sound_ = nullptr;
  source_.reset();
  bytes_.reset();
}

void CPrePlayThread::PostState(PreviewState state) {
  if (states_) states_(static_cast<int>(state));
}

bool CPrePlayThread::IsBusy() const {
  std::lock_guard guard(lock_);
  return busy_;
}

bool CPrePlayThread::HasPending() const {
  std::lock_guard guard(lock_);
  return !pending_.name.empty();
}

bool CPrePlayThread::IsPlaying() const {
  std::lock_guard guard(lock_);
  if (channel_ == nullptr) return false;
  bool playing = false;
  bool paused = true;
  // Playing means a channel exists, reports playing and is not paused; any failed query counts as
  // not playing.
  return channel_->isPlaying(&playing) == sound::Result::Ok && playing &&
         channel_->getPaused(&paused) == sound::Result::Ok && !paused;
}

}  // namespace engine
