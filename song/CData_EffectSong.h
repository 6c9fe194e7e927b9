// An effect item on an effect track: an effect block placed at its own
// position, with its display name and length from the effect block catalog.
#pragma once

#include <string>

#include "song/CData_Song.h"

class CData_EffectSong : public CData_Song {
 public:
  CData_EffectSong() = default;
  // The effect block id is also the item's block id.
  explicit CData_EffectSong(std::string effectBlockId);

  void ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track) override;
  std::unique_ptr<CData_Song> Clone() const override;

  std::string effectBlockId;
  std::string displayName;
  double length = 0.0;  // seconds
};
