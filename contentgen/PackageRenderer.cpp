/*
 * Turns a PackageRecipe into package bytes in three layers. RenderAudio composes or synthesises
 * the audio, fades its edges, masters it and encodes it as Ogg Vorbis. RenderPackage enciphers
 * that Ogg with the sound key. RenderPackageFile writes the result through a temporary file and a
 * rename. The owned FluidRenderer plays blocks, previews and SoundFont effects.
 */
#include "contentgen/PackageRenderer.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "contentgen/BlockComposer.h"
#include "contentgen/EffectSynth.h"
#include "contentgen/OggVorbisEncoder.h"

namespace contentgen {

// 32-bit FNV-1a: start from the offset basis, XOR in each byte, then multiply by the FNV prime,
// wrapping modulo 2^32. The same text gives the same value on every run and platform.
uint32_t RecipeHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

PackageRenderer::PackageRenderer(std::unique_ptr<FluidRenderer> fluid) : fluid_(std::move(fluid)) {}

std::unique_ptr<PackageRenderer> PackageRenderer::Create(const std::string& soundFontPath,
                                                         std::string* error) {
  auto fluid = FluidRenderer::Create(soundFontPath, error);
  if (!fluid) return nullptr;
  // new is called directly because the constructor is private, which std::make_unique cannot
  // reach.
  return std::unique_ptr<PackageRenderer>(new PackageRenderer(std::move(fluid)));
}

std::optional<RenderedAudio> PackageRenderer::RenderAudio(const PackageRecipe& recipe, std::string* error) {
  RenderedAudio out;
  switch (recipe.type) {
    case RecipeType::Block:
    case RecipeType::Preview: {
      const NoteSequence block = ComposeBlock(recipe.plan);
      if (block.notes.empty()) {
        if (error) *error = "recipe has no music: " + recipe.ToText();
        return std::nullopt;
      }
      // The block is rendered together with the sequence ComposePredecessor derives from the same
      // plan, at the plan's tempo.
      out.audio = fluid_->RenderBlock(ComposePredecessor(recipe.plan), block, recipe.plan.bpm);
      break;
    }
    case RecipeType::Effect:
      if (!recipe.synth.empty()) {
        out.audio = SynthesiseEffect(recipe.synth, recipe.seconds, recipe.plan.seed);
      } else {
        NoteSequence fx;
        // At 60 BPM a beat lasts one second, so a 3-second effect is a 3-beat sequence. Its single
        // note is held for 70% of that, 2.1 s, which leaves the rest for the release.
        fx.lengthBeats = recipe.seconds;  // rendered at 60 BPM: one beat per second
        fx.channels.push_back({0, 0, recipe.gmProgram, 110, 64, 40, 0});
        fx.notes.push_back({0.0, recipe.seconds * 0.7, 0, recipe.gmKey, 110});
        out.audio = fluid_->RenderBlock(NoteSequence{}, fx, 60);
      }
      // Zero frames is treated as failure for both synthesised and SoundFont effects; an
      // unrecognised synth name is one way to get it.
      if (out.audio.Frames() == 0) {
        if (error) *error = "unknown effect: " + recipe.ToText();
        return std::nullopt;
      }
      break;
  }
  ApplyEdgeFades(out.audio);
  out.loudness = MasterBlock(out.audio);
  // The Ogg serial number comes from the recipe text, so rendering the same recipe again gives the
  // encoder the same serial.
  out.ogg = EncodeOggVorbis(out.audio, RecipeHash(recipe.ToText()));
  if (out.ogg.empty()) {
    if (error) *error = "Vorbis encoder refused the audio";
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> PackageRenderer::RenderPackage(const PackageRecipe& recipe,
                                                          std::string_view soundKey, std::string* error) {
  auto audio = RenderAudio(recipe, error);
  if (!audio) return std::nullopt;
  auto package = content::EncipherSoundPackage(audio->ogg, soundKey);
  if (!package && error) *error = "sound key unusable for Blowfish";
  return package;
}

bool PackageRenderer::RenderPackageFile(const PackageRecipe& recipe, const std::filesystem::path& target,
                                        std::string_view soundKey, std::string* error) {
  auto package = RenderPackage(recipe, soundKey, error);
  if (!package) return false;
  std::error_code ec;
  // A failure here is not reported directly; it shows up when writing the temporary file fails to
  // flush.
  std::filesystem::create_directories(target.parent_path(), ec);
  // The temporary name combines the process id with a hash of the target mixed with this object's
  // address. This keeps processes and renderers that work on the same target from sharing a
  // temporary file, and the rename then replaces the target in one step.
  const std::filesystem::path temp =
      target.string() + ".tmp" + std::to_string(static_cast<long>(getpid())) + "_" +
      std::to_string(RecipeHash(target.string()) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(package->data(), static_cast<std::streamsize>(package->size()));
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp.string();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    if (error) *error = "cannot rename to " + target.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace contentgen
