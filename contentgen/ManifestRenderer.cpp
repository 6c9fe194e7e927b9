/*
 * Serves packages on demand. Create loads the pack's manifest once. Each Render turns the
 * requested name into its manifest key, looks up the recipe and renders it with a synthesiser
 * borrowed from an idle pool. The pool grows only when every renderer is busy, so it never holds
 * more renderers than the most renders that ran at once. poolLock_ guards only the pool, never the
 * render itself.
 */
#include "contentgen/ManifestRenderer.h"

namespace contentgen {

ManifestRenderer::ManifestRenderer(PackManifest manifest, std::string soundFont, std::string soundKey)
    : manifest_(std::move(manifest)), soundFont_(std::move(soundFont)), soundKey_(std::move(soundKey)) {}

std::unique_ptr<ManifestRenderer> ManifestRenderer::Create(const std::filesystem::path& packDir,
                                                           std::string* error, std::string soundFont,
                                                           std::string soundKey) {
  auto manifest = PackManifest::Load(packDir / kManifestFileName, error);
  if (!manifest) return nullptr;
  return std::unique_ptr<ManifestRenderer>(
      new ManifestRenderer(std::move(*manifest), std::move(soundFont), std::move(soundKey)));
}

std::string ManifestRenderer::ManifestPath(std::string_view name) {
  // Names under presong/ are manifest keys as they stand; any other name gets the qlnnew/ prefix,
  // e.g. "ab/cd/x.rbf" becomes "qlnnew/ab/cd/x.rbf".
  if (name.starts_with("presong/")) return std::string(name);
  return "qlnnew/" + std::string(name);
}

bool ManifestRenderer::Knows(std::string_view name) const {
  return manifest_.entries().count(ManifestPath(name)) > 0;
}

std::optional<std::string> ManifestRenderer::Render(std::string_view name, std::string& error) {
  const auto recipe = manifest_.Find(ManifestPath(name));
  if (!recipe) {
    error = "no recipe for " + std::string(name);
    return std::nullopt;
  }
  std::unique_ptr<PackageRenderer> renderer;
  {
    std::lock_guard<std::mutex> guard(poolLock_);
    if (!idle_.empty()) {
      renderer = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  // The pool was empty because every renderer is busy, so a new one is made; if creation fails,
  // its message is left in error.
  if (!renderer) {
    renderer = PackageRenderer::Create(soundFont_, &error);
    if (!renderer) return std::nullopt;
  }
  auto package = renderer->RenderPackage(*recipe, soundKey_, &error);
  // The renderer goes back to the pool even after a failed render, so a failure does not use up a
  // synthesiser.
  std::lock_guard<std::mutex> guard(poolLock_);
  idle_.push_back(std::move(renderer));
  return package;
}

}  // namespace contentgen
