// Puts a song text of the undo history back into the live song by changing
// only what differs from it: header values, parts, tracks and cells. Blocks
// that stay keep their items, their resolution and their loaded sounds; a
// cell or track that is new is built and resolved as a load builds it, so a
// one-cell undo on a large song costs one cell, not the whole song.
//
// A text whose difference cannot be expressed in place (another style,
// event, owner or service; a text this program would not write) is refused
// before anything changes, and the caller reads it in as a whole. Pushes made
// on the way are dropped: the caller repaints the views once at the end
// (SongViewPushes), and checks that the song now writes the very text.
//
// UI thread only.
#pragma once

#include <string>

namespace engine {

class CEngineMain;

class SongRestore {
 public:
  explicit SongRestore(CEngineMain& engine) : engine_(engine) {}

  // Makes the live song the song of `target`; `current` is the text the live
  // song writes now. False when the text must be read in as a whole: refused
  // before any change, or a track the builder would not take back.
  bool Apply(const std::string& current, const std::string& target);
  // Whether the last Apply changed the song's tempo.
  bool TempoChanged() const { return tempoChanged_; }

 private:
  CEngineMain& engine_;
  bool tempoChanged_ = false;
};

}  // namespace engine
