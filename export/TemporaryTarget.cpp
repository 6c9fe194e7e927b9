#include "export/TemporaryTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace exporting {

TemporaryTarget::TemporaryTarget(std::string target) : target_(std::move(target)) {}

TemporaryTarget::~TemporaryTarget() {
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
}

bool TemporaryTarget::Create() {
  std::filesystem::path target(target_);
  if (target.filename().empty()) return false;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Hidden and distinct per call, so concurrent exports to one folder never meet.
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; an exported song is an ordinary document.
  fchmod(fd, 0644);
  close(fd);
  temporary_ = pattern;
  return true;
}

bool TemporaryTarget::Commit() {
  if (temporary_.empty() || committed_) return false;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace exporting
