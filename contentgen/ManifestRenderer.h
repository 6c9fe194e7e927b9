// Renders the packages of a pack on request, by the names the stream server
// is asked for: "<a>/<b>/<md5>.rbf" (under qlnnew/) or "presong/<md5>.rbf".
// The reference service uses it for packages the pack has not rendered yet.
// Thread-safe: renders run in parallel, one synthesiser per running render.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contentgen/PackManifest.h"
#include "contentgen/PackageRenderer.h"

namespace contentgen {

class ManifestRenderer {
 public:
  // Reads PACK_DIR/manifest.tsv; nullptr with *error when it cannot.
  static std::unique_ptr<ManifestRenderer> Create(
      const std::filesystem::path& packDir, std::string* error, std::string soundFont = kDefaultSoundFont,
      std::string soundKey = std::string(content::kDefaultSoundKey));

  bool Knows(std::string_view name) const;
  // The enciphered package; nullopt with `error` for an unknown name or a
  // failed render.
  std::optional<std::string> Render(std::string_view name, std::string& error);

 private:
  ManifestRenderer(PackManifest manifest, std::string soundFont, std::string soundKey);
  static std::string ManifestPath(std::string_view name);

  PackManifest manifest_;
  std::string soundFont_;
  std::string soundKey_;
  std::mutex poolLock_;
  std::vector<std::unique_ptr<PackageRenderer>> idle_;
};

}  // namespace contentgen
