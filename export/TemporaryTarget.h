// A file written under a temporary name in the target's folder and renamed
// onto the target only when complete, so a failed or cancelled encode never
// leaves a partial file where the user looks for the result.
#pragma once

#include <string>

namespace exporting {

class TemporaryTarget {
 public:
  explicit TemporaryTarget(std::string target);
  ~TemporaryTarget();  // removes the temporary file unless committed
  TemporaryTarget(const TemporaryTarget&) = delete;
  TemporaryTarget& operator=(const TemporaryTarget&) = delete;

  // Creates the temporary file (empty); false when the folder is not writable.
  [[nodiscard]] bool Create();
  const std::string& Path() const { return temporary_; }
  // Renames the temporary file onto the target, replacing an older one.
  [[nodiscard]] bool Commit();

 private:
  std::string target_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace exporting
