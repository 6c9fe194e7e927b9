// The preview fetcher: brings one sound package for the preview player,
// from the cache or from the stream server, and starts the preview before
// the whole package has arrived (after chunk ceil(start x 11.5 / 4000) + 6),
// writing the enciphered bytes to the cache once complete. Runs on the
// preview thread; blocking.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "content/SoundPackageCipher.h"
#include "services/ProgressiveSoundBuffer.h"
#include "services/ServiceContext.h"
#include "services/ServiceDefaults.h"

namespace services {

struct PreviewFetchConfig {
  ServiceEndpoint soundServer;
  std::string cacheFolder;
  std::string soundKey{content::kDefaultSoundKey};
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 60000;
  ServiceErrorReporter* reporter = nullptr;  // not owned
  size_t bodyLimit = kPreviewLimit;           // larger packages are refused (1006)
};

struct PreviewFetchRequest {
  std::string name;         // package name
  std::string startAndEnd;  // "<start ms>\x07<end ms>"
  std::array<std::string, 3> logContext;  // kept for request-log entries
};

struct PreviewFetchHooks {
  std::function<bool()> cancelled;
  // Starts the preview from the (possibly still filling) buffer.
  std::function<void(std::shared_ptr<ProgressiveSoundBuffer> buffer, int startMs, int endMs)> startPreview;
};

enum class PreviewFetchResult { Started, Cancelled, Failed };

PreviewFetchResult FetchPreview(const PreviewFetchConfig& config, const PreviewFetchRequest& request,
                                const PreviewFetchHooks& hooks);

// The chunk (counted from 1) after which a preview starting at startMs plays.
size_t PreviewStartChunk(int startMs);

}  // namespace services
