/*
 * Copying keeps the chord's id, names and group and its code text, but not link or codeType; the
 * copy constructor leaves those two empty, and assignment clears them.
 */
#include "song/CData_Code.h"

#include <utility>

CData_Code::CData_Code(std::string codeId_, std::string codeText_, std::string codeType_)
    : codeId(std::move(codeId_)), codeText(std::move(codeText_)), codeType(std::move(codeType_)) {}

CData_Code::CData_Code(const CData_Code& other)
    : codeId(other.codeId),
      chord1(other.chord1),
      chord2(other.chord2),
      group(other.group),
      codeText(other.codeText) {}

CData_Code& CData_Code::operator=(const CData_Code& other) {
  // Self-assignment returns early.
  if (this == &other) return *this;
  codeId = other.codeId;
  chord1 = other.chord1;
  chord2 = other.chord2;
  group = other.group;
  codeText = other.codeText;
  // Resetting these makes an assigned object match a fresh copy.
  link = nullptr;
  codeType.clear();
  return *this;
}
