// The playback side of one song item (a block, an effect item or a take):
// its sound bytes, sound, paused channel, effect units and load state. Lives
// in the item's playback slot; the item's lock guards the sound, channel,
// bytes and effect units (TrackPlayers takes it).
//
// It is also what the download thread hands a fetched package or take to
// (services::DownloadRequester): those calls come from the download thread
// with the download locks held and load the block at once.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "services/DownloadRequester.h"
#include "song/CData_Song.h"
#include "song/CData_Track.h"
#include "song/PlaybackState.h"

namespace sound {
class Channel;
class Dsp;
class Sound;
}  // namespace sound

namespace engine {

class TrackPlayers;

class BlockPlayback : public song::PlaybackState, public services::DownloadRequester {
 public:
  BlockPlayback(TrackPlayers& players, CData_Song& item, CData_Track& track);
  // Withdraws a pending download and frees the sound.
  ~BlockPlayback() override;
  BlockPlayback(const BlockPlayback&) = delete;
  BlockPlayback& operator=(const BlockPlayback&) = delete;

  // The playback of an item, or null when it has none yet.
  static BlockPlayback* Of(const CData_Song& item);

  CData_Song& Item() const { return item_; }
  CData_Track& Track() const { return *track_; }
  void MoveToTrack(CData_Track& track) { track_ = &track; }

  int State() const { return loadState_.load(std::memory_order_acquire); }
  bool IsReady() const { return State() == static_cast<int>(services::SoundLoadState::Loaded); }

  // services::DownloadRequester
  std::string DownloadFileName() const override;
  std::string DownloadTrackCode() const override;
  services::SoundLoadState LoadState() const override;
  void SetLoadState(services::SoundLoadState state) override;
  void HandOverSoundBytes(std::shared_ptr<const std::string> bytes) override;
  void LoadSoundFromFile(const std::string& path) override;

  // Guarded by the item's lock.
  std::shared_ptr<const std::string> bytes;  // encoded sound, read in place
  sound::Sound* sound = nullptr;
  sound::Channel* channel = nullptr;
  double startOffsetSec = 0.0;
  // UI thread: the block's lead-in in quarter bars (instrument blocks) and
  // the id an off switch put aside.
  int pickup = 0;
  std::string keptBlockId;
  int effectPresetId = 0;
  std::vector<sound::Dsp*> effects;

 private:
  TrackPlayers& players_;
  CData_Song& item_;
  CData_Track* track_;
  std::atomic<int> loadState_{0};
};

}  // namespace engine
