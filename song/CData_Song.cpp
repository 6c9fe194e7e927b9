/*
 * Holds the settings shared by every item kind. Clone and CopySettingsTo let subclasses copy them
 * before adding their own fields.
 */
#include "song/CData_Song.h"

#include <utility>

CData_Song::CData_Song(std::string blockId_) : blockId(std::move(blockId_)) {}

void CData_Song::ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track) {
  resolver.ResolveBlockItem(*this, track);
}

std::unique_ptr<CData_Song> CData_Song::Clone() const {
  auto copy = std::make_unique<CData_Song>();
  CopySettingsTo(*copy);
  return copy;
}

void CData_Song::UpdateGain(float trackGain) {
  // Volumes are in thousandths: a volume of 500, a master volume of 1000 and a track gain of 0.8
  // give 0.5 × 1.0 × 0.8 = 0.4.
  gain = static_cast<float>(volume / 1000.0 * (masterVolume / 1000.0) * trackGain);
}

void CData_Song::CopySettingsTo(CData_Song& target) const {
  target.blockId = blockId;
  target.cellList = cellList;
  target.candidateIds = candidateIds;
  target.candidateRefIds = candidateRefIds;
  target.position = position;
  target.volume = volume;
  target.masterVolume = masterVolume;
  target.pan = pan;
  target.soundPath = soundPath;
  target.gain = gain;
  target.fxId = fxId;
}
