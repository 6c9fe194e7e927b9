// One tone (timbre) of a variation. The tone number is SORTNUM % 1000.
#pragma once

#include <string>

class CData_ToneTable {
 public:
  virtual ~CData_ToneTable() = default;
  std::string toneId;
  std::string toneNumber;
  std::string name;
  std::string hit;
  std::string previewPath;  // first block of the tone, chord-normalised
};
