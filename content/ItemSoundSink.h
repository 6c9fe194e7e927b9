// Where resolved items go next: the download worker fetches a missing sound
// package into the cache; the players drop a sound an item no longer uses.
// Implemented above the content layer (downloads, engine).
#pragma once

class CData_Song;

namespace content {

class ItemSoundSink {
 public:
  virtual ~ItemSoundSink() = default;
  // The item's sound path is set; fetch it unless it is cached. UI thread.
  virtual void QueueDownload(CData_Song& item) = 0;
  // The item is off; release its loaded sound. UI thread.
  virtual void ReleaseSound(CData_Song& item) = 0;
};

}  // namespace content
