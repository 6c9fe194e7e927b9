// What an offline render reads from the song: the render length, the blocks
// with their start times, the master levels and preset, and how to start one
// block on the export system. The engine's song is one source; a plain list
// of sounds (SoundBlockSource) is another, for tools and benchmarks.
//
// Threads: every call comes from the export thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {
class ChannelGroup;
class System;
}  // namespace sound

namespace exporting {

// Run state of one export: polled once per 10 ms step and between steps.
enum RunState : int {
  kRunStarted = 0,
  kRunEnded = 1,           // an export has ended; cancel is ignored
  kRunCancelAsked = 2,     // the dialog's cancel button
  kRunCancelledOrFailed = 3,
};

struct RenderPlan {
  int renderLengthMs = 0;    // from the gather; the tail is added by the render
  int earliestStartMs = 0;   // 0 or negative (a pickup before bar 1)
  std::vector<int> blockStartsMs;  // in gather order; index = block number for StartBlock
  int fadeLengthMs = 0;      // 0: no fade-out, the render adds the 10 s tail
  int songMasterVolume = 1000;   // 0..1000
  int userMasterVolume = 1000;   // 0..1000
};

class RenderObserver {
 public:
  virtual ~RenderObserver() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetProgress(long long position, long long range) = 0;
  // The wave file holds `totalFrames` frames of mix so far (after every
  // block, the signal sound's included); an encoder may read up to there.
  virtual void OnFramesWritten(std::uint64_t totalFrames) { (void)totalFrames; }
};

class RenderSource {
 public:
  virtual ~RenderSource() = default;
  // Fills the plan; false when there is nothing to render, a block never
  // became ready, or the run state turned to cancelled.
  [[nodiscard]] virtual bool Gather(RenderPlan& plan, const std::atomic<int>& runState,
                                    RenderObserver& observer) = 0;
  // The song's master effect preset on the export master group.
  [[nodiscard]] virtual bool ApplyMasterPreset(sound::System& system, sound::ChannelGroup& master) = 0;
  // Creates the block's sound and a playing channel with its gains and effect
  // chain on the export system.
  virtual void StartBlock(std::size_t index, sound::System& system) = 0;
  // Releases what StartBlock made (effect chains, sounds), before the system goes.
  virtual void ReleaseRendered() = 0;
};

}  // namespace exporting
