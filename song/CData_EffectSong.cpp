/*
 * Effect items resolve their sound through the resolver's effect path, and their clones carry the
 * effect fields on top of the shared settings.
 */
#include "song/CData_EffectSong.h"

// The base is built first, so it receives the id before the member's initializer moves from the
// parameter.
CData_EffectSong::CData_EffectSong(std::string effectBlockId_)
    : CData_Song(effectBlockId_), effectBlockId(std::move(effectBlockId_)) {}

void CData_EffectSong::ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track) {
  resolver.ResolveEffectItem(*this, track);
}

std::unique_ptr<CData_Song> CData_EffectSong::Clone() const {
  auto copy = std::make_unique<CData_EffectSong>();
  CopySettingsTo(*copy);
  copy->effectBlockId = effectBlockId;
  copy->displayName = displayName;
  copy->length = length;
  return copy;
}
