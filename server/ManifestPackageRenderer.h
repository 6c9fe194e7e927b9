// The content pack's on-demand renderer behind the package store: looks a
// package name up in <pack>/manifest.tsv and renders it with the content
// builder's synthesiser. Renders run in parallel up to a limit (each holds
// its own synthesiser with the SoundFont loaded, so memory grows per render).
#pragma once

#include <filesystem>
#include <memory>
#include <semaphore>
#include <string>

#include "server/PackageRenderer.h"

namespace contentgen {
class ManifestRenderer;
}

namespace server {

class ManifestPackageRenderer : public PackageRenderer {
 public:
  // nullptr with `error` when the pack has no readable manifest.
  static std::unique_ptr<ManifestPackageRenderer> Create(const std::filesystem::path& packFolder, int parallelRenders,
                                                         std::string& error);
  ~ManifestPackageRenderer() override;

  bool Knows(std::string_view name) const override;
  std::optional<std::string> Render(std::string_view name, std::string& error) override;

 private:
  ManifestPackageRenderer(std::unique_ptr<contentgen::ManifestRenderer> renderer, int parallelRenders);

  std::unique_ptr<contentgen::ManifestRenderer> renderer_;
  std::counting_semaphore<1024> slots_;
};

}  // namespace server
