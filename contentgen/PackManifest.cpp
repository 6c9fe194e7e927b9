/*
 * Reads and writes the pack manifest: a fixed header line, then one path, tab, recipe-text line
 * per package. Load keeps each recipe as raw text in a map keyed by path. Find parses a recipe
 * only when it is asked for, so a malformed recipe shows up as nullopt at lookup rather than
 * failing the load.
 */
#include "contentgen/PackManifest.h"

#include <fstream>
#include <system_error>

namespace contentgen {

namespace {
constexpr const char* kHeader = "# riffbox content pack manifest 1";
}

std::optional<PackManifest> PackManifest::Load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  PackManifest manifest;
  std::string line;
  // The first line must equal the header exactly, so a trailing carriage return is enough to
  // reject the file.
  if (!std::getline(in, line) || line != kHeader) {
    if (error) *error = "not a pack manifest: " + file.string();
    return std::nullopt;
  }
  // number counts file lines from 1, the header, so error messages point at the offending line;
  // blank lines are counted but skipped.
  size_t number = 1;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      if (error) *error = file.string() + ":" + std::to_string(number) + ": missing tab";
      return std::nullopt;
    }
    // A later line with the same path overwrites the earlier recipe. The recipe is everything
    // after the first tab, so it may itself contain tabs.
    manifest.recipes_[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return manifest;
}

bool PackManifest::Write(const std::vector<PackageEntry>& packages, const std::filesystem::path& file,
                         std::string* error) {
  // Writing a sibling ".building" file and renaming it over the manifest means readers see either
  // the old or the new file, never a partial one. If the rename fails, the temporary file stays on
  // disk.
  const std::filesystem::path temp = file.string() + ".building";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << kHeader << '\n';
    for (const auto& p : packages) out << p.path << '\t' << p.recipe.ToText() << '\n';
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec && error) *error = "cannot rename " + temp.string() + ": " + ec.message();
  return !ec;
}

std::optional<PackageRecipe> PackManifest::Find(const std::string& path) const {
  const auto it = recipes_.find(path);
  if (it == recipes_.end()) return std::nullopt;
  return PackageRecipe::Parse(it->second);
}

}  // namespace contentgen
