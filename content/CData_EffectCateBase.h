// Common part of the three levels of effect categories: effect tracks
// (CData_EffectCateTable1) -> effect tones (2) -> effect sounds (3).
#pragma once

#include <memory>
#include <string>
#include <vector>

class CData_EffectCateBase {
 public:
  virtual ~CData_EffectCateBase() = default;
  std::string id;
  std::string name;
  std::string flag;
  std::string sortNum;
  bool childrenLoaded = false;
  std::vector<std::unique_ptr<CData_EffectCateBase>> children;
};
