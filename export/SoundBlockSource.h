// A render source made of plain sounds: each block is encoded sound bytes with
// a start time, a gain, a pan and effect units by number (sound/EffectType.h).
// Used where no engine song exists (tests, benchmarks) and as the shape the
// engine's song source fills.
#pragma once

#include <vector>

#include "export/RenderSource.h"
#include "sound/Types.h"

namespace sound {
class Channel;
class Dsp;
class Sound;
}  // namespace sound

namespace exporting {

struct SoundBlock {
  sound::SharedBytes bytes;  // shared between blocks that play the same sound
  int startMs = 0;
  float volume = 1.0f;       // channel gain
  float pan = 0.0f;          // -1 .. 1
  std::vector<int> effectTypes;
};

enum class DecodeAhead { No, Yes };

class SoundBlockSource : public RenderSource {
 public:
  // plan's block starts are taken from the blocks; its length, fade and
  // master levels as given. With DecodeAhead::Yes the gather decodes every
  // distinct sound once on all cores (DecodedSounds.h).
  SoundBlockSource(std::vector<SoundBlock> blocks, RenderPlan plan, DecodeAhead decode = DecodeAhead::No);

  bool Gather(RenderPlan& plan, const std::atomic<int>& runState, RenderObserver& observer) override;
  bool ApplyMasterPreset(sound::System& system, sound::ChannelGroup& master) override;
  void StartBlock(std::size_t index, sound::System& system) override;
  void ReleaseRendered() override;

  // Master effect units by number, as a preset would give them.
  void SetMasterEffects(std::vector<int> effectTypes) { masterEffects_ = std::move(effectTypes); }
  // Blocks that could not be started (bad bytes, unknown effect).
  int FailedBlocks() const { return failedBlocks_; }

 private:
  std::vector<SoundBlock> blocks_;
  RenderPlan plan_;
  std::vector<int> masterEffects_;
  std::vector<sound::Sound*> sounds_;
  std::vector<sound::Dsp*> units_;
  int failedBlocks_ = 0;
  DecodeAhead decode_;
};

}  // namespace exporting
