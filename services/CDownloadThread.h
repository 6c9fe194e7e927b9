// The download worker: fetches sound packages (kind 0) and recorded takes
// (kind 1) from the stream servers into the local cache, deciphers packages
// and hands them to every sound object that waits for them.
//
// Threads: RequestSound, CancelSound, ClearDownloads and SetPaused run on the
// engine and UI threads; the worker runs on its own thread and wakes only on
// message 2024. The queue lock guards the queue, both maps and the busy flag;
// a completion takes the completion lock first, then the queue lock, and hands
// over with both held (so a requester can't vanish mid hand-over: CancelSound
// waits for it).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "content/SoundPackageCipher.h"
#include "platform/WorkerThread.h"
#include "services/DownloadRequester.h"
#include "services/ServiceContext.h"

namespace services {

class CDownloadThread {
 public:
  static constexpr uint32_t kWorkMessage = 2024;
  static constexpr uint32_t kEndMessage = 2025;

  struct Config {
    ServiceEndpoint soundServer;
    ServiceEndpoint recordServer;
    std::string cacheFolder;
    std::string soundKey{content::kDefaultSoundKey};
    long connectTimeoutMs = 5000;
    // A stalled transfer ends the item instead of holding the queue forever.
    long totalTimeoutMs = 120000;
    ServiceErrorReporter* reporter = nullptr;  // not owned
  };

  enum class Kind { SoundPackage = 0, Recording = 1 };

  explicit CDownloadThread(Config config);
  ~CDownloadThread();
  CDownloadThread(const CDownloadThread&) = delete;
  CDownloadThread& operator=(const CDownloadThread&) = delete;

  // Starts the worker at below-normal priority.
  bool Start();
  // Shutdown: no new requests, queue dropped, worker ended and joined.
  void Stop();

  void RequestSound(DownloadRequester* object);
  void CancelSound(DownloadRequester* object);
  void ClearDownloads();
  void SetPaused(bool paused);

  // Deciphers a cached package; nullopt when missing or damaged.
  std::optional<std::string> DecodeSoundFile(const std::string& name) const;

  // Number of HTTP GETs made so far (for tests and diagnostics).
  int DownloadCount() const { return downloads_.load(); }
  size_t QueueLength() const;

  // "/recfiles/%d/%d/%s" from the take's leading number.
  static std::string RecordingPath(const std::string& name);

 private:
  struct Item {
    std::string name;
    Kind kind;
    DownloadRequester* firstRequester;
  };
  class Connection;

  void CancelLocked(DownloadRequester* object);  // needs queueMutex_
  void RunQueue();
  // Fetches into the cache; false when the item failed.
  bool Fetch(const Item& item, Connection& soundConnection);
  void Complete(const std::string& name, bool failed, Kind kind);
  void Report(const std::string& extra, int code, int state);

  Config config_;
  platform::WorkerThread worker_;
  mutable std::mutex queueMutex_;
  std::mutex completionMutex_;
  std::deque<Item> queue_;
  std::map<std::string, std::vector<DownloadRequester*>> waiting_;
  std::map<DownloadRequester*, std::string> requesters_;
  bool busy_ = false;
  bool paused_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> downloads_{0};
};

}  // namespace services
