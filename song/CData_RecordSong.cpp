/*
 * Record takes resolve through the resolver's record path, and their clones add length, slot file
 * name and mono to the shared settings.
 */
#include "song/CData_RecordSong.h"

void CData_RecordSong::ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track) {
  resolver.ResolveRecordItem(*this, track);
}

std::unique_ptr<CData_Song> CData_RecordSong::Clone() const {
  auto copy = std::make_unique<CData_RecordSong>();
  CopySettingsTo(*copy);
  copy->length = length;
  copy->slotFileName = slotFileName;
  copy->mono = mono;
  return copy;
}
