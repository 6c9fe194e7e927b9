// One variation a theme selects, with its mix defaults.
#pragma once

#include <string>

class CData_Theme2 {
 public:
  virtual ~CData_Theme2() = default;
  std::string trackId;
  std::string variationId;
  std::string name;
  int pan = 63;
  int volume = 1000;       // the variation's
  int trackVolume = 1000;  // the track's
  std::string flag;
  std::string previewPath;
};
