// The engine's song as a render source. The gather follows the song: the
// render length runs to the last part in which an instrument track has a
// block on, is extended by effect items and takes that end later, and is
// capped by the song's end; every block still loading is waited for; ready
// blocks start at their part less their pickup (instrument tracks) or at
// their own start (effect items, takes). The master volumes are the core's,
// the fade and master preset the song's. Blocks start through the track
// players' render form, on sounds decoded ahead from the blocks' shared
// bytes (each distinct package once, on all cores).
//
// Threads: constructed anywhere; Gather, StartBlock and ReleaseRendered run
// on the export thread. The song's structure is read under the sync thread's
// lock; the song must not be edited while the export runs (the export dialog
// is modal), since the pending blocks are the song's own.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "export/RenderSource.h"
#include "export/SoundBlockSource.h"
#include "sound/Types.h"

namespace engine {
class BlockPlayback;
class CEngineMain;
}  // namespace engine
namespace song {
struct SongDocument;
}
namespace sound {
class Dsp;
class Sound;
}  // namespace sound

namespace exporting {

// The render length of `song` (ms) with parts of `partLengthMs`, before the
// tail; 0 when nothing in it plays.
int SongRenderLengthMs(const song::SongDocument& song, int partLengthMs);

struct EngineRenderOptions {
  DecodeAhead decode = DecodeAhead::Yes;
  unsigned decodeThreads = 0;  // 0: every core
  std::size_t decodeBudgetBytes = std::size_t{1} << 30;
  // A loading block is looked at this often, for at most this long.
  std::chrono::milliseconds loadPoll{20};
  std::chrono::milliseconds loadWaitLimit{1000 * 1000};
};

class EngineRenderSource : public RenderSource {
 public:
  explicit EngineRenderSource(engine::CEngineMain& engine, EngineRenderOptions options = {});
  // What StartBlock made is released by ReleaseRendered, before the export
  // system goes; the render always calls it.
  ~EngineRenderSource() override;
  EngineRenderSource(const EngineRenderSource&) = delete;
  EngineRenderSource& operator=(const EngineRenderSource&) = delete;

  bool Gather(RenderPlan& plan, const std::atomic<int>& runState, RenderObserver& observer) override;
  bool ApplyMasterPreset(sound::System& system, sound::ChannelGroup& master) override;
  void StartBlock(std::size_t index, sound::System& system) override;
  void ReleaseRendered() override;

  // Blocks started whose sound could not be made on the export system.
  int FailedBlocks() const { return failedBlocks_; }
  // Distinct sounds decoded ahead by the last gather.
  std::size_t DecodedSounds() const { return decodedCount_; }

 private:
  struct Pending {
    engine::BlockPlayback* block = nullptr;
    int startMs = 0;
    std::shared_ptr<const std::string> encoded;  // kept alive while decoding
    sound::SharedBytes decoded;                  // null: the block's own bytes
  };
  void DecodeAhead();

  engine::CEngineMain& engine_;
  EngineRenderOptions options_;
  std::vector<Pending> pending_;
  std::vector<sound::Sound*> sounds_;
  std::vector<sound::Dsp*> masterUnits_;
  int failedBlocks_ = 0;
  std::size_t decodedCount_ = 0;
};

}  // namespace exporting
