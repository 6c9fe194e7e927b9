// The lyrics track: no items, only the lyrics text.
#pragma once

#include <string>

#include "song/CData_Track.h"

class CData_GasaTrack : public CData_Track {
 public:
  using CData_Track::CData_Track;

  std::string lyrics;  // lines separated by CR LF
};
