// A small song for the playback tests: an engine on the chosen output, a
// style of 240 BPM in 4/4 with one bar per part (bar = part = 1000 ms), and
// instrument tracks whose blocks are loaded straight from encoded test
// signals (no download).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/BlockPlayback.h"
#include "sound/SoundTestKit.h"

namespace engine::testing {

class PlaybackRig {
 public:
  // `wavPath` empty: the no-sound output; `optionLines` replace the output
  // choice when given.
  explicit PlaybackRig(int parts, const std::string& wavPath = "", const std::string& optionLines = "");
  ~PlaybackRig();

  CEngineMain& Engine() { return *engine; }
  // Adds an instrument track with every block off; returns its index.
  int AddTrack(const std::string& trackId = "1");
  // Loads the part's block of the track from the signal; `pickup` in
  // quarter bars moves its start earlier.
  BlockPlayback& Load(int track, int part, const soundtest::Signal& signal, int pickup = 0);
  BlockPlayback& Block(int track, int part);
  bool Paused(BlockPlayback& block);
  // Runs the UI loop until a push of that name arrived `count` times.
  bool WaitForPush(const std::string& function, size_t count, std::chrono::milliseconds timeout);

  EngineRig rig;
  std::unique_ptr<CEngineMain> engine;
};

}  // namespace engine::testing
