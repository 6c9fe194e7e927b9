// One drum set of the drum track (TRACK_DRUM rows with track id 9) and its
// visible drum variations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/CData_TrackVariationTable.h"

class CData_DrumMidTable {
 public:
  virtual ~CData_DrumMidTable() = default;
  std::string drumSetId;
  std::string name;
  std::string flag;
  std::vector<std::unique_ptr<CData_TrackVariationTable>> variations;
};
