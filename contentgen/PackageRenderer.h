// Renders packages from their recipes: compose, synthesise, master, encode,
// encipher. Used by the pack builder and by the reference service, which
// renders a missing package on its first request. One renderer per thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/SoundPackageCipher.h"
#include "contentgen/BlockMastering.h"
#include "contentgen/FluidRenderer.h"
#include "contentgen/PackageRecipe.h"

namespace contentgen {

struct RenderedAudio {
  StereoBuffer audio;  // mastered, before encoding
  LoudnessReport loudness;
  std::string ogg;  // the plain package
};

class PackageRenderer {
 public:
  static std::unique_ptr<PackageRenderer> Create(const std::string& soundFontPath, std::string* error);

  // The mastered audio and its Ogg Vorbis file.
  std::optional<RenderedAudio> RenderAudio(const PackageRecipe& recipe, std::string* error);
  // The enciphered package bytes.
  std::optional<std::string> RenderPackage(const PackageRecipe& recipe, std::string_view soundKey,
                                           std::string* error);
  // Renders into `target`, creating its folders; the file appears complete or
  // not at all (temporary file, then rename).
  bool RenderPackageFile(const PackageRecipe& recipe, const std::filesystem::path& target,
                         std::string_view soundKey, std::string* error);

 private:
  explicit PackageRenderer(std::unique_ptr<FluidRenderer> fluid);
  std::unique_ptr<FluidRenderer> fluid_;
};

// Stable 32-bit hash of a recipe text (Ogg serial numbers, seeds).
uint32_t RecipeHash(std::string_view text);

}  // namespace contentgen
