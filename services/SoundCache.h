// The local cache of sound packages and takes (the folder comes from the
// settings): files stored under the part of their name after the last "/".
#pragma once

#include <cstdint>
#include <string>

namespace services {

std::string CachePathFor(const std::string& cacheFolder, const std::string& name);
// Marks a cached file as just used, so the trim keeps it longest.
void TouchCacheFile(const std::string& path);

struct CacheTrimResult {
  uint64_t totalBefore = 0;
  uint64_t totalAfter = 0;
  int filesDeleted = 0;
};

// When the files in the folder add up to more than maxBytes, deletes the
// least recently used first until less than minBytes remain.
CacheTrimResult TrimSoundCache(const std::string& cacheFolder, uint64_t maxBytes, uint64_t minBytes);

// Defaults of WAVE_FOLDERSIZE/maxsize and minsize.
inline constexpr uint64_t kDefaultCacheMaxBytes = 314572800;
inline constexpr uint64_t kDefaultCacheMinBytes = 104857600;

}  // namespace services
