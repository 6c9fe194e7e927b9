// One tempo of the built-in tempo table: tempo id and its BPM as text.
#pragma once

#include <string>

class CData_TempoTable {
 public:
  virtual ~CData_TempoTable() = default;
  std::string tempoId;
  std::string bpm;
};
