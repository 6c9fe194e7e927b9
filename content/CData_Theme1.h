// One theme of the current tempo (TRACK_DRUM rows with track id 17) and the
// variations it selects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/CData_Theme2.h"

class CData_Theme1 {
 public:
  virtual ~CData_Theme1() = default;
  std::string themeId;
  std::string name;
  std::string hit;
  std::string eventId;
  std::vector<std::unique_ptr<CData_Theme2>> variations;
};
