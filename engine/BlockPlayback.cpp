/*
 * Connects one song item's playback state to TrackPlayers, which does the loading, sharing and
 * freeing; the download-requester calls name the item's sound path and track id and pass fetched
 * bytes or files on to TrackPlayers.
 */
#include "engine/BlockPlayback.h"

#include "engine/TrackPlayers.h"

namespace engine {

BlockPlayback::BlockPlayback(TrackPlayers& players, CData_Song& item, CData_Track& track)
    : players_(players), item_(item), track_(&track) {}

BlockPlayback::~BlockPlayback() {
  players_.CancelDownload(*this);
  players_.FreeBlock(*this, KeepState::No);
}

BlockPlayback* BlockPlayback::Of(const CData_Song& item) { return dynamic_cast<BlockPlayback*>(item.playback.get()); }

std::string BlockPlayback::DownloadFileName() const { return item_.soundPath; }

std::string BlockPlayback::DownloadTrackCode() const { return track_->TrackId(); }

services::SoundLoadState BlockPlayback::LoadState() const { return static_cast<services::SoundLoadState>(State()); }

void BlockPlayback::SetLoadState(services::SoundLoadState state) {
  // The release store pairs with the acquire load in State, so a thread that sees the new state
  // also sees the writes made before it.
  loadState_.store(static_cast<int>(state), std::memory_order_release);
}

void BlockPlayback::HandOverSoundBytes(std::shared_ptr<const std::string> handed) {
  players_.LoadBlock(*this, players_.ShareBytes(item_.soundPath, std::move(handed)));
}

void BlockPlayback::LoadSoundFromFile(const std::string& path) { players_.LoadBlockFromFile(*this, path); }

}  // namespace engine
