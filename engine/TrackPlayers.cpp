/*
 * Keeps each song block ready on the main sound system. A block's bytes, or its take file from the
 * record folder or the cache, become a sound played paused on a channel that Arm gives mute, start
 * position, volume and pan, with the track's effect units attached. Loading and rearming build
 * that state under the item's lock, and FreeBlock tears it down under the sync thread's lock and
 * then the item's lock. Takes found in neither folder are queued at the download thread.
 * ShareBytes lets blocks with the same package name hold one buffer.
 */
#include "engine/TrackPlayers.h"

#include <algorithm>
#include <utility>

#include "engine/BlockPlayback.h"
#include "platform/Folders.h"
#include "services/CDownloadThread.h"
#include "services/SoundCache.h"
#include "song/CData_Song.h"
#include "song/CData_Track.h"
#include "sound/System.h"

namespace engine {
namespace {

constexpr unsigned kMemoryStreamMode =
    sound::kMode2D | sound::kModeSoftware | sound::kModeAccurateTime | sound::kModeOpenMemoryPoint;
constexpr unsigned kFileSoundMode = sound::kModeSoftware | sound::kModeAccurateTime | sound::kModeUnicode;

bool Ok(sound::Result result) { return result == sound::Result::Ok; }

}  // namespace

// Maps the 0..127 pan to −1..1: 0 gives −1, 127 gives 1, and 64 gives 128 / 127 − 1 ≈ 0.008.
float ChannelPan(int pan) { return static_cast<float>(pan * 2 / 127.0 - 1.0); }

TrackPlayers::TrackPlayers(CMainSyncThread& sync) : sync_(sync) {}

void TrackPlayers::SetFolders(std::string recordFolder, std::string cacheFolder) {
  recordFolder_ = std::move(recordFolder);
  cacheFolder_ = std::move(cacheFolder);
}

BlockPlayback& TrackPlayers::Attach(CData_Song& item, CData_Track& track) {
  // An item that already has a playback moves it to the new track instead of getting a second one;
  // otherwise the item takes ownership of a new one.
  if (BlockPlayback* existing = BlockPlayback::Of(item)) {
    existing->MoveToTrack(track);
    return *existing;
  }
  auto playback = std::make_unique<BlockPlayback>(*this, item, track);
  BlockPlayback& block = *playback;
  item.playback = std::move(playback);
  return block;
}

void TrackPlayers::QueueDownload(BlockPlayback& block) {
  if (downloads_ != nullptr && !block.Item().soundPath.empty()) downloads_->RequestSound(&block);
}

void TrackPlayers::CancelDownload(BlockPlayback& block) {
  if (downloads_ != nullptr) downloads_->CancelSound(&block);
}

std::string TrackPlayers::TakePath(const BlockPlayback& block) const {
  const std::string& name = block.Item().soundPath;
  if (name.empty()) return {};
  // Search order: an absolute path that exists, then the record folder, then the cache; an
  // absolute path that does not exist is still tried as a name in both folders.
  if (name.front() == '/' && platform::FileExists(name)) return name;
  const std::string inRecordFolder = recordFolder_ + "/" + name;
  if (platform::FileExists(inRecordFolder)) return inRecordFolder;
  const std::string inCache = services::CachePathFor(cacheFolder_, name);
  if (platform::FileExists(inCache)) return inCache;
  return {};
}

sound::Sound* TrackPlayers::CreateSound(sound::System& system, BlockPlayback& block, const std::string& filePath) {
  sound::Sound* created = nullptr;
  // Bytes win over the file; with neither, no sound is made and the result is null.
  if (block.bytes && !block.bytes->empty()) {
    sound::CreateSoundExInfo info;
    info.length = static_cast<unsigned>(block.bytes->size());
    // The main system reads the shared bytes in place; another system (an
    // export) gets its own copy, since the block may drop its bytes first.
    const unsigned mode = &system == system_ ? kMemoryStreamMode
                                             : (kMemoryStreamMode & ~sound::kModeOpenMemoryPoint) | sound::kModeOpenMemory;
    if (!Ok(system.createStream(block.bytes->data(), mode, &info, &created))) return nullptr;
  } else if (!filePath.empty()) {
    if (!Ok(system.createSound(filePath.c_str(), kFileSoundMode, nullptr, &created))) return nullptr;
  }
  return created;
}

void TrackPlayers::Arm(BlockPlayback& block, sound::Channel& channel) {
  CData_Song& item = block.Item();
  const CData_Track& track = block.Track();
  channel.setMute(track.mute);
  // The start offset is set in milliseconds, so 1.25 s becomes 1250 ms; a zero offset leaves the
  // channel at its start.
  if (block.startOffsetSec != 0.0)
    channel.setPosition(static_cast<unsigned>(block.startOffsetSec * 1000), sound::TimeUnit::Ms);
  // The gain is recomputed from the track first, so the channel gets the current value and not one
  // from before a track volume change.
  item.UpdateGain(track.Gain());
  channel.setVolume(item.gain);
  channel.setPan(ChannelPan(item.pan));
}

void TrackPlayers::LoadBlock(BlockPlayback& block, std::shared_ptr<const std::string> bytes, RenderTarget* target) {
  if (target != nullptr) {
    if (target->system == nullptr) return;
    std::lock_guard lock(block.Item().lock);
    if (target->sound == nullptr) {
      // The block keeps its own bytes: its main-system sound reads them in place.
      std::shared_ptr<const std::string> kept = block.bytes;
      if (bytes) block.bytes = std::move(bytes);
      const std::string path = block.bytes ? std::string() : TakePath(block);
      target->sound = CreateSound(*target->system, block, path);
      block.bytes = std::move(kept);
    }
    if (target->sound == nullptr) return;
    if (!Ok(target->system->playSound(sound::ChannelIndex::Free, target->sound, true, &target->channel))) return;
    Arm(block, *target->channel);
    for (sound::Dsp* unit : CreateEffectUnits(block.Track().fxId, *target->system)) target->channel->addDSP(unit);
    target->channel->setPaused(false);
    return;
  }

  if (system_ == nullptr) return;
  // The block's own bytes are taken before FreeBlock, which drops them, so reloading a block keeps
  // its data.
  if (!bytes) {
    std::lock_guard lock(block.Item().lock);
    bytes = block.bytes;
  }
  FreeBlock(block, KeepState::Yes);
  bool queueTake = false;
  {
    std::lock_guard lock(block.Item().lock);
    block.bytes = std::move(bytes);
    std::string path;
    // Only record tracks fall back to a file. A block of another track with no bytes gets an empty
    // path, makes no sound and ends not available.
    if (!block.bytes && block.Track().IsRecord()) {
      path = TakePath(block);
      queueTake = path.empty();
    }
    if (!queueTake) ArmNewSound(block, path);
  }
  // A take in neither the record folder nor the cache comes from the server.
  if (queueTake) QueueDownload(block);
}

void TrackPlayers::LoadBlockFromFile(BlockPlayback& block, const std::string& path) {
  if (system_ == nullptr) return;
  FreeBlock(block, KeepState::Yes);
  std::lock_guard lock(block.Item().lock);
  ArmNewSound(block, path);
}

void TrackPlayers::ArmNewSound(BlockPlayback& block, const std::string& filePath) {
  block.sound = CreateSound(*system_, block, filePath);
  // On failure the channel is cleared and the state set to not available, so no stale channel
  // stays on the block.
  if (block.sound == nullptr ||
      !Ok(system_->playSound(sound::ChannelIndex::Free, block.sound, true, &block.channel))) {
    block.channel = nullptr;
    block.SetLoadState(services::SoundLoadState::NotAvailable);
    return;
  }
  Arm(block, *block.channel);
  block.SetLoadState(services::SoundLoadState::Loaded);
  BuildEffectChain(block);
  // The caller already holds the item's lock, a plain mutex, so taking it again here would
  // deadlock.
  AttachEffectChain(block, nullptr, BlockLock::AlreadyHeld);
}

void TrackPlayers::RearmBlock(BlockPlayback& block) {
  if (system_ == nullptr || !block.IsReady()) return;
  {
    std::lock_guard lock(block.Item().lock);
    // Without a sound or a channel there is nothing to rewind, and no reload is tried.
    if (block.sound == nullptr || block.channel == nullptr) return;
    if (block.bytes) {
      block.channel->setPaused(true);
      // The voice the channel has is rewound, keeping its open decoder: a new
      // voice opens one, and doing that for every block of a song made each
      // play wait tens of milliseconds. One that ran to its end is replaced.
      const bool rewound = block.channel->setPosition(0, sound::TimeUnit::Pcm) == sound::Result::Ok;
      // When the rewind fails, a new paused voice is asked for the same sound.
      if (!rewound && !Ok(system_->playSound(sound::ChannelIndex::Reuse, block.sound, true, &block.channel))) return;
      Arm(block, *block.channel);
      BuildEffectChain(block);
      AttachEffectChain(block, nullptr, BlockLock::AlreadyHeld);
      return;
    }
  }
  // A block without bytes, such as a take read from a file, is loaded again from scratch. This
  // runs after the item's lock is released because LoadBlock takes that lock itself.
  LoadBlock(block, nullptr);
}

void TrackPlayers::FreeBlock(BlockPlayback& block, KeepState keep) {
  // The scheduler must never see a half-freed block; inside a timeline edit
  // this thread already holds the lock.
  std::unique_lock<std::recursive_mutex> syncGuard(sync_.Lock(), std::defer_lock);
  if (!sync_.EditInProgressOnThisThread()) syncGuard.lock();
  std::lock_guard lock(block.Item().lock);
  // Only KeepState::No marks the block unavailable; a reload passes Yes and sets the state itself
  // once armed.
  if (keep == KeepState::No) block.SetLoadState(services::SoundLoadState::NotAvailable);
  if (block.channel != nullptr) block.channel->stop();
  ReleaseEffectChain(block);
  if (block.sound != nullptr) block.sound->release();  // a failure leaves nothing to undo
  block.sound = nullptr;
  block.channel = nullptr;
  block.bytes.reset();
}

void TrackPlayers::UpdateBlockVolume(BlockPlayback& block) {
  std::lock_guard lock(block.Item().lock);
  block.Item().UpdateGain(block.Track().Gain());
  // The item's gain is updated even for a block that is not ready, so a later Arm uses the new
  // value.
  if (block.IsReady() && block.channel != nullptr) block.channel->setVolume(block.Item().gain);
}

void TrackPlayers::SetTrackVolume(CData_Track& track, int volume) {
  // Example: 1500 is stored as 1000, and −5 as 0.
  track.SetVolume(std::clamp(volume, 0, 1000));  // recomputes every item's gain
  for (const auto& item : track.Items())
    if (BlockPlayback* block = BlockPlayback::Of(*item)) UpdateBlockVolume(*block);
}

void TrackPlayers::SetTrackMute(CData_Track& track, bool mute) {
  track.mute = mute;
  for (const auto& item : track.Items()) {
    BlockPlayback* block = BlockPlayback::Of(*item);
    if (block == nullptr) continue;
    std::lock_guard lock(item->lock);
    if (block->channel != nullptr) block->channel->setMute(mute);
  }
}

void TrackPlayers::SetTrackEffect(CData_Track& track, int presetId) {
  track.fxId = presetId;
  for (const auto& item : track.Items()) {
    BlockPlayback* block = BlockPlayback::Of(*item);
    if (block == nullptr) continue;
    std::lock_guard lock(item->lock);
    // Each block's old units are released and new ones made from the track's new preset, then
    // moved onto its channel.
    BuildEffectChain(*block);
    AttachEffectChain(*block, nullptr, BlockLock::AlreadyHeld);
  }
}

std::vector<sound::Dsp*> TrackPlayers::CreateEffectUnits(int presetId, sound::System& system) {
  std::vector<sound::Dsp*> units;
  if (presets_ == nullptr || !PresetBuildsChain(presetId)) return units;
  const auto preset = std::find_if(presets_->begin(), presets_->end(),
                                   [presetId](const CFxEffect& candidate) { return candidate.id == presetId; });
  if (preset == presets_->end()) return units;
  // A unit that cannot be made, or that has fewer parameters than the entry sets, ends the chain
  // there. The entry's values go to parameters 0, 1, 2 and on, in order.
  for (const CFxEffectEntry& entry : preset->entries) {
    sound::Dsp* unit = nullptr;
    if (!Ok(system.createDSPByType(entry.type, &unit))) break;
    int parameterCount = 0;
    if (!Ok(unit->getNumParameters(&parameterCount)) || parameterCount < static_cast<int>(entry.values.size())) {
      unit->release();
      break;  // the units made so far stay in the chain
    }
    for (size_t i = 0; i < entry.values.size(); ++i) unit->setParameter(static_cast<int>(i), entry.values[i]);
    units.push_back(unit);
  }
  return units;
}

void TrackPlayers::BuildEffectChain(BlockPlayback& block, sound::System* system) {
  ReleaseEffectChain(block);
  const int presetId = block.Track().fxId;
  // A negative preset id leaves the block with no units and a preset id of 0.
  if (presetId < 0) return;
  block.effectPresetId = presetId;
  sound::System* target = system != nullptr ? system : system_;
  if (target != nullptr) block.effects = CreateEffectUnits(presetId, *target);
}

void TrackPlayers::AttachEffectChain(BlockPlayback& block, sound::Channel* channel, BlockLock lock) {
  std::unique_lock<std::mutex> guard(block.Item().lock, std::defer_lock);
  if (lock == BlockLock::Take) guard.lock();
  sound::Channel* target = channel != nullptr ? channel : block.channel;
  if (target == nullptr) return;
  // Each unit is first removed from wherever it was, so it sits on one channel only.
  for (sound::Dsp* unit : block.effects) {
    unit->remove();
    target->addDSP(unit);
  }
}

void TrackPlayers::ReleaseEffectChain(BlockPlayback& block) {
  for (sound::Dsp* unit : block.effects) {
    unit->remove();
    unit->release();
  }
  block.effects.clear();
  block.effectPresetId = 0;
}

std::shared_ptr<const std::string> TrackPlayers::ShareBytes(const std::string& name,
                                                            std::shared_ptr<const std::string> bytes) {
  if (!bytes || name.empty()) return bytes;
  std::lock_guard lock(shareMutex_);
  // The slot is looked up by name and inserted empty when new. A buffer there that is still alive
  // and has the same size is returned instead of the new one, so the caller's copy can be dropped.
  std::weak_ptr<const std::string>& slot = shared_[name];
  if (auto existing = slot.lock(); existing && existing->size() == bytes->size()) return existing;
  slot = bytes;
  // Dead entries are swept only when the map size is a multiple of 256, which keeps the sweep off
  // most calls.
  if (shared_.size() % 256 == 0) std::erase_if(shared_, [](const auto& entry) { return entry.second.expired(); });
  return bytes;
}

size_t TrackPlayers::SharedByteBuffers() {
  std::lock_guard lock(shareMutex_);
  return static_cast<size_t>(std::count_if(shared_.begin(), shared_.end(),
                                           [](const auto& entry) { return !entry.second.expired(); }));
}

}  // namespace engine
