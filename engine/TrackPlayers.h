// Loading, arming, freeing and mixing of song blocks on the main sound
// system. A loaded block waits on a paused channel that already carries its
// volume, pan, mute and effect chain; the scheduler only unpauses or
// positions it.
//
// Threads: LoadBlock runs on the download thread (hand-over) and on the
// export thread (render form); volume, mute and effect changes come from the
// UI thread; the scheduler reads load state and channels on the sync thread.
// The item's lock serialises loading against freeing; freeing also takes the
// sync thread's lock unless this thread is inside a timeline edit.
//
// Derived values: channel volume = item volume / 1000 × item master volume /
// 1000 × track gain; channel pan = pan × 2 / 127 − 1; channel mute = track mute.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CFxEffect.h"
#include "engine/CMainSyncThread.h"

class CData_Song;
class CData_Track;

namespace services {
class CDownloadThread;
}
namespace sound {
class Channel;
class Dsp;
class Sound;
class System;
}  // namespace sound

namespace engine {

class BlockPlayback;

enum class KeepState { No, Yes };
enum class BlockLock { Take, AlreadyHeld };

// The export system a block is rendered on; LoadBlock fills the channel, and
// the sound unless the caller made one on that system already (a render that
// decoded the block's bytes ahead). The caller releases the sound.
struct RenderTarget {
  sound::System* system = nullptr;
  sound::Sound* sound = nullptr;
  sound::Channel* channel = nullptr;
};

float ChannelPan(int pan);

class TrackPlayers {
 public:
  explicit TrackPlayers(CMainSyncThread& sync);
  TrackPlayers(const TrackPlayers&) = delete;
  TrackPlayers& operator=(const TrackPlayers&) = delete;

  // Wiring, set by the core before any song is built. Null system: blocks
  // never load; null downloads: nothing is queued.
  void SetSystem(sound::System* system) { system_ = system; }
  sound::System* System() const { return system_; }
  void SetDownloads(services::CDownloadThread* downloads) { downloads_ = downloads; }
  void SetTrackPresets(const std::vector<CFxEffect>* presets) { presets_ = presets; }
  void SetFolders(std::string recordFolder, std::string cacheFolder);

  // The item's playback, created on first use.
  BlockPlayback& Attach(CData_Song& item, CData_Track& track);

  // Queues the item's sound file at the download thread (a package, or a take
  // missing from the record folder and the cache). UI thread; never while
  // holding the sync thread's lock.
  void QueueDownload(BlockPlayback& block);
  void CancelDownload(BlockPlayback& block);

  // Loads and arms the block: `bytes` (may be null: the block's own bytes, or
  // for a take its file) become a sound on a paused channel. With a target,
  // the sound and a playing channel are made on the target's system instead
  // and the block's own state is left alone.
  void LoadBlock(BlockPlayback& block, std::shared_ptr<const std::string> bytes, RenderTarget* target = nullptr);
  // A take that arrived in the cache at `path`.
  void LoadBlockFromFile(BlockPlayback& block, const std::string& path);
  // Puts the loaded sound on its channel again, paused (after its start moved).
  void RearmBlock(BlockPlayback& block);
  void FreeBlock(BlockPlayback& block, KeepState keep);

  void UpdateBlockVolume(BlockPlayback& block);
  void SetTrackVolume(CData_Track& track, int volume);
  void SetTrackMute(CData_Track& track, bool mute);
  void SetTrackEffect(CData_Track& track, int presetId);

  // Block lock held by the caller. `system` null: the main system.
  void BuildEffectChain(BlockPlayback& block, sound::System* system = nullptr);
  // Moves the block's units onto `channel` (null: the block's own).
  void AttachEffectChain(BlockPlayback& block, sound::Channel* channel, BlockLock lock);
  void ReleaseEffectChain(BlockPlayback& block);

  // One copy of identical package bytes for every block that uses them.
  std::shared_ptr<const std::string> ShareBytes(const std::string& name, std::shared_ptr<const std::string> bytes);
  size_t SharedByteBuffers();

 private:
  sound::Sound* CreateSound(sound::System& system, BlockPlayback& block, const std::string& filePath);
  std::vector<sound::Dsp*> CreateEffectUnits(int presetId, sound::System& system);
  void Arm(BlockPlayback& block, sound::Channel& channel);
  // Block lock held: the block's bytes (or the file) as a sound on a paused,
  // armed channel with its effect chain, and load state 2; state 0 on failure.
  void ArmNewSound(BlockPlayback& block, const std::string& filePath);
  std::string TakePath(const BlockPlayback& block) const;

  CMainSyncThread& sync_;
  sound::System* system_ = nullptr;
  services::CDownloadThread* downloads_ = nullptr;
  const std::vector<CFxEffect>* presets_ = nullptr;
  std::string recordFolder_;
  std::string cacheFolder_;
  std::mutex shareMutex_;
  std::map<std::string, std::weak_ptr<const std::string>> shared_;
};

}  // namespace engine
