// One part of the song's part row, and also one entry of the chord catalog.
#pragma once

#include <string>

class CData_Code {
 public:
  CData_Code() = default;
  CData_Code(std::string codeId, std::string codeText, std::string codeType);
  // A copy takes the chord (id, names, group) and the code text; link and code
  // type start empty because they belong to the copy's new owner.
  CData_Code(const CData_Code& other);
  CData_Code& operator=(const CData_Code& other);
  virtual ~CData_Code() = default;

  bool IsSpecialPart() const { return codeType == "SP"; }

  std::string codeId;  // column ID of CHORD
  std::string chord1;
  std::string chord2;
  void* link = nullptr;  // owner-specific reference, never persisted
  int group = 0;
  std::string codeText;
  std::string codeType;
};
