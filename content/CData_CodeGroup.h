// The song's part structure: the structure id and the code ids of its parts.
#pragma once

#include <string>
#include <vector>

class CData_CodeGroup {
 public:
  virtual ~CData_CodeGroup() = default;
  std::string structId;
  std::vector<std::string> codeIds;
};
