// The pack's manifest: one line per package, its path in the pack and its
// recipe, separated by a tab. The reference service looks a requested path
// up here and renders the package on its first request.
//   # riffbox content pack manifest 1
//   qlnnew/123/456/0123456789abcdef0123456789abcdef.rbf<TAB>block role=Bass ...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "contentgen/PackCatalog.h"

namespace contentgen {

constexpr const char* kManifestFileName = "manifest.tsv";

class PackManifest {
 public:
  static std::optional<PackManifest> Load(const std::filesystem::path& file, std::string* error);
  static bool Write(const std::vector<PackageEntry>& packages, const std::filesystem::path& file,
                    std::string* error);

  // The recipe of a pack-relative path, or nullopt.
  std::optional<PackageRecipe> Find(const std::string& path) const;
  size_t size() const { return recipes_.size(); }
  const std::unordered_map<std::string, std::string>& entries() const { return recipes_; }

 private:
  std::unordered_map<std::string, std::string> recipes_;  // path -> recipe text
};

}  // namespace contentgen
