// Style (genre) record: one entry of the style catalog, and the embedded copy
// that is the song's style record. Ids are decimal text as in the content
// database.
#pragma once

#include <string>

class CData_TempStyle {
 public:
  CData_TempStyle() = default;
  CData_TempStyle(const CData_TempStyle&) = default;
  CData_TempStyle& operator=(const CData_TempStyle&) = default;
  virtual ~CData_TempStyle() = default;

  // Beats per bar and bars per part read as integers (0 when not a number).
  int BeatsPerBarValue() const;
  int BarsPerPartValue() const;

  std::string styleId;
  std::string name;
  std::string keyId;
  std::string tempoId;
  int bpm = 90;  // until a tempo is applied
  std::string barsPerPart = "8";
  std::string beatsPerBar = "4";
  // Further texts of the style catalog row are added here by the catalog
  // loader that reads them.
};
