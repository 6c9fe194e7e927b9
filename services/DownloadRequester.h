// What the download thread needs of a sound object that waits for a file (a
// block's sound package or a recorded take). The engine's sound objects
// implement it. All calls come from the download thread with the download
// locks held: implementations must not call back into CDownloadThread.
#pragma once

#include <memory>
#include <string>

namespace services {

enum class SoundLoadState : int {
  NotAvailable = 0,
  Requested = 1,
  Loaded = 2,
  RecordingFailed = 3,
};

class DownloadRequester {
 public:
  virtual ~DownloadRequester() = default;
  // The package or take name ("folder/<name>.rbf", or a take file name).
  virtual std::string DownloadFileName() const = 0;
  // The owning track's code; "14" is the recording track.
  virtual std::string DownloadTrackCode() const = 0;
  virtual SoundLoadState LoadState() const = 0;
  virtual void SetLoadState(SoundLoadState state) = 0;
  // A sound package arrived: the deciphered bytes, shared by every object
  // that waited for the same package.
  virtual void HandOverSoundBytes(std::shared_ptr<const std::string> bytes) = 0;
  // A recording arrived in the cache: load it from this file.
  virtual void LoadSoundFromFile(const std::string& path) = 0;
};

}  // namespace services
