// One musical key of the built-in key table (id "1" named "D", ...).
#pragma once

#include <string>

class CData_KeyTable {
 public:
  virtual ~CData_KeyTable() = default;
  std::string keyId;
  std::string keyName;
};
