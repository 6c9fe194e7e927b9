/*
 * Wraps the content builder's manifest renderer and caps how many renders run at once with a
 * counting semaphore. Create builds the inner renderer first and returns nullptr when that fails.
 * Render takes a slot, renders, then gives the slot back.
 */
#include "server/ManifestPackageRenderer.h"

#include <algorithm>

#include "contentgen/ManifestRenderer.h"

namespace server {

std::unique_ptr<ManifestPackageRenderer> ManifestPackageRenderer::Create(const std::filesystem::path& packFolder,
                                                                         int parallelRenders, std::string& error) {
  auto renderer = contentgen::ManifestRenderer::Create(packFolder, &error);
  if (!renderer) return nullptr;
  // The limit is clamped to 1..1024 because the semaphore's maximum is 1024: 0 becomes 1, and 5000
  // becomes 1024.
  return std::unique_ptr<ManifestPackageRenderer>(
      new ManifestPackageRenderer(std::move(renderer), std::clamp(parallelRenders, 1, 1024)));
}

ManifestPackageRenderer::ManifestPackageRenderer(std::unique_ptr<contentgen::ManifestRenderer> renderer,
                                                 int parallelRenders)
    : renderer_(std::move(renderer)), slots_(parallelRenders) {}

ManifestPackageRenderer::~ManifestPackageRenderer() = default;

bool ManifestPackageRenderer::Knows(std::string_view name) const { return renderer_->Knows(name); }

std::optional<std::string> ManifestPackageRenderer::Render(std::string_view name, std::string& error) {
  // Blocks while parallelRenders renders are already running.
  slots_.acquire();
  auto package = renderer_->Render(name, error);
  slots_.release();
  return package;
}

}  // namespace server
