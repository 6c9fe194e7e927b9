// One item on a track: a block instance (one per part on instrument tracks),
// an effect item (CData_EffectSong) or a recorded take (CData_RecordSong).
// Owned by its track.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "song/ItemSoundResolver.h"
#include "song/PlaybackState.h"

class CData_Song {
 public:
  CData_Song() = default;
  explicit CData_Song(std::string blockId);
  CData_Song(const CData_Song&) = delete;
  CData_Song& operator=(const CData_Song&) = delete;
  virtual ~CData_Song() = default;

  // Resolves the block id to the sound path and queues the download, through
  // the resolver's operation for this item's kind.
  virtual void ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track);

  // A new item with this item's settings (ids, volumes, pan, position, sound
  // path, effect preset); neither the lock nor the playback state is copied.
  virtual std::unique_ptr<CData_Song> Clone() const;

  // gain = volume / 1000 × master volume / 1000 × track gain.
  void UpdateGain(float trackGain);

  // "0" (or "" / "OFF" as the assembly treats them) marks an empty slot.
  bool IsEmptySlot() const { return blockId.empty() || blockId == "0" || blockId == "OFF"; }

  std::string blockId = "0";
  std::string cellList;                      // cached cell block list
  std::vector<std::string> candidateIds;     // allowed block ids at this position
  std::vector<std::string> candidateRefIds;  // their REF_ID values, same order
  int position = 0;                          // start, ms
  int volume = 1000;
  int masterVolume = 1000;
  int pan = 63;
  std::string soundPath;  // cache-relative sound file path
  float gain = 1.0f;
  int fxId = -1;
  std::mutex lock;  // taken by the players while the sound is replaced
  std::unique_ptr<song::PlaybackState> playback;

 protected:
  void CopySettingsTo(CData_Song& target) const;
};
