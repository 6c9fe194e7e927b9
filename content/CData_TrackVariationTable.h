// One variation of a track (or of a drum set) with its default mix and its
// tones, which are loaded when first needed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/CData_ToneTable.h"

class CData_TrackVariationTable {
 public:
  virtual ~CData_TrackVariationTable() = default;
  std::string variationId;
  std::string name;
  int volume = 1000;
  int pan = 63;
  std::string arrange;
  std::string color;
  std::string sortValue;  // 'A'..'C' for a genre match, else 'Z'
  std::string flag;       // new / hit mark
  std::string previewPath;  // first block of the first tone
  bool tonesLoaded = false;
  std::vector<std::unique_ptr<CData_ToneTable>> tones;
};
