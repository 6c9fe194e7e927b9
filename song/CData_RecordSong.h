// A recorded take on a record track. Its sound path is the take's local wave
// file; the slot file name is its name on the server once saved to a slot.
#pragma once

#include <string>

#include "song/CData_Song.h"

class CData_RecordSong : public CData_Song {
 public:
  CData_RecordSong() = default;

  void ResolveSound(song::ItemSoundResolver& resolver, const CData_Track& track) override;
  std::unique_ptr<CData_Song> Clone() const override;

  double length = 0.0;
  std::string slotFileName;
  int mono = 1;  // 1 = mono take
};
