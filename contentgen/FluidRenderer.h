// Renders note sequences with FluidSynth and a General MIDI SoundFont.
// One renderer holds one synthesiser with the SoundFont loaded; it is not
// thread-safe (use one per worker thread). Output is deterministic: the
// synthesiser is reset before every render.
#pragma once

#include <memory>
#include <string>

#include "contentgen/NoteSequence.h"
#include "contentgen/StereoBuffer.h"

namespace contentgen {

// The Debian General MIDI SoundFont (fluid-soundfont-gm).
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class FluidRenderer {
 public:
  // nullptr with a message in *error when FluidSynth or the SoundFont fails.
  static std::unique_ptr<FluidRenderer> Create(const std::string& soundFontPath, std::string* error);
  ~FluidRenderer();
  FluidRenderer(const FluidRenderer&) = delete;
  FluidRenderer& operator=(const FluidRenderer&) = delete;

  // Renders `before` as the bars leading into `block` (so that its tails ring
  // into the block's head), then the block; returns the block's window from
  // its pickup to its last beat.
  StereoBuffer RenderBlock(const NoteSequence& before, const NoteSequence& block, int bpm);

 private:
  struct Impl;
  explicit FluidRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace contentgen
