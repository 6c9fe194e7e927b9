/*
 * Keeps sound files in one flat cache folder and bounds its size. Names map to files by their last
 * path part. A touch sets the file times, and the trim reads those times as the file's last use,
 * deleting the oldest files first when the folder grows past its limit.
 */
#include "services/SoundCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Folders.h"

namespace services {

std::string CachePathFor(const std::string& cacheFolder, const std::string& name) {
  // For example, "packs/a/b.snd" maps to "<folder>/b.snd". Names that share a last part also share
  // one file.
  const size_t slash = name.find_last_of('/');
  return platform::JoinPath(cacheFolder, slash == std::string::npos ? name : name.substr(slash + 1));
}

// Passing nullptr as the times sets both the access time and the modification time to now.
void TouchCacheFile(const std::string& path) { utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

CacheTrimResult TrimSoundCache(const std::string& cacheFolder, uint64_t maxBytes, uint64_t minBytes) {
  struct Entry {
    std::filesystem::path path;
    uint64_t size;
    int64_t lastUse;
  };
  std::vector<Entry> entries;
  CacheTrimResult result;
  std::error_code ec;
  // A folder that cannot be opened yields no entries, so the result stays all zero.
  for (const auto& item : std::filesystem::directory_iterator(cacheFolder, ec)) {
    struct stat st {};
    if (stat(item.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The later of the modification time and the access time counts as the last use.
    const int64_t lastUse = std::max<int64_t>(st.st_mtim.tv_sec, st.st_atim.tv_sec);
    entries.push_back({item.path(), static_cast<uint64_t>(st.st_size), lastUse});
    result.totalBefore += static_cast<uint64_t>(st.st_size);
  }
  result.totalAfter = result.totalBefore;
  if (result.totalBefore <= maxBytes) return result;
  // Oldest use first: what the user worked with last stays.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  for (const Entry& entry : entries) {
    // The test runs before each deletion. For example, 350 MB with the defaults deletes the oldest
    // files until under 100 MB remain. A removal that fails leaves the total as it was, and the
    // loop moves on to the next file.
    if (result.totalAfter < minBytes) break;
    if (std::filesystem::remove(entry.path, ec)) {
      result.totalAfter -= entry.size;
      ++result.filesDeleted;
    }
  }
  return result;
}

}  // namespace services
