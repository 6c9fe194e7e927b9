// Instrument, effect and record tracks. Instrument tracks carry the chosen
// variation and tone; the drum track also a second variation.
#pragma once

#include <string>
#include <vector>

#include "song/CData_Track.h"

class CData_ToneTable;

class CData_NormalTrack : public CData_Track {
 public:
  using CData_Track::CData_Track;

  std::string variationId;                    // column ID of TRACKVARIATION
  std::string toneId;                         // column ID of TONE
  std::string variation2Id;                   // drum track only
  std::vector<const CData_ToneTable*> tones;  // catalog entries, not owned
  // Further texts of the track builder are added here by the builder.
};
