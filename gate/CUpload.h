// The gate object: the ordered values the control hands over, and the upload
// dialog run on RunUpload.
#pragma once

#include <string>
#include <vector>

#include "gate/UploadCustomBase.h"

namespace gate {

struct CUploadValue {
  int kind = kTextValue;
  std::string name;
  std::string value;
};

class CUpload final : public UploadCustomBase2 {
 public:
  bool Init() override { return true; }
  void SetNumber(int kind, const std::string& name, int value) override;
  bool SetText(int kind, const std::string& name, const std::string& value) override;
  bool Prepare() override { return true; }
  bool RunUpload(UploadWindow* parent) override;
  std::string GetValue(const std::string& name) override;

  const std::vector<CUploadValue>& Values() const { return values_; }

 private:
  std::vector<CUploadValue> values_;
};

}  // namespace gate
