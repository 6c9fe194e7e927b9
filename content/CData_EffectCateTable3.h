// Level 3 of the effect categories: one effect sound, with its length and
// the sound package it previews.
#pragma once

#include <string>

#include "content/CData_EffectCateBase.h"

class CData_EffectCateTable3 : public CData_EffectCateBase {
 public:
  double length = 0.0;  // SONGTIME
  std::string previewPath;
};
