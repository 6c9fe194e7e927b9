// One instrument track family of the current tempo. The drum track carries
// its drum sets; variation lists of other tracks are loaded on demand.
// Entries outlive songs: tracks keep pointers to them until the next tempo
// rebuild.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/CData_DrumMidTable.h"
#include "content/CData_TrackVariationTable.h"

class CData_TrackTable {
 public:
  virtual ~CData_TrackTable() = default;
  std::string trackId;
  std::string name;
  int color = 0;
  std::string specialMark;  // ISSPECIAL
  std::string marks;        // "000"
  std::vector<std::unique_ptr<CData_TrackVariationTable>> variations;
  std::vector<std::unique_ptr<CData_DrumMidTable>> drumSets;
};
