// Attachment point for the audio engine's per-track and per-item playback
// state (sound, channel, effect units, channel group). The song model only
// owns it; the engine puts its own subclass here and reads it back.
#pragma once

namespace song {

class PlaybackState {
 public:
  virtual ~PlaybackState() = default;
};

}  // namespace song
