/*
 * Walks the work folder's files, deleting stale ones, and trims the rest if they use too much
 * space; then creates the folders the program needs. CleanWorkFolder reads each regular file's
 * last access time in UTC and deletes the file if it is stale. It adds each kept file's size to a
 * total and records the file in a map ordered by access time. If that total exceeds a tenth of the
 * free space, it deletes kept files oldest first until the excess is covered.
 * RunStartupHousekeeping cleans the work folder only if it already exists, and otherwise creates
 * it.
 */
#include "settings/Housekeeping.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>

#include "platform/Folders.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// Kept files by last access, oldest first; a later file with the same access
// time replaces the earlier one.
using KeptFiles = std::map<std::pair<int64_t, long>, std::string>;

// Stale when the access time falls in another UTC month or year. Example: now June 10, accessed
// June 3 gives 7 days, so stale; accessed May 31 is another month, so also stale.
bool IsStale(const std::tm& nowUtc, const std::tm& accessUtc) {
  if (accessUtc.tm_year != nowUtc.tm_year || accessUtc.tm_mon != nowUtc.tm_mon) return true;
  return nowUtc.tm_mday - accessUtc.tm_mday >= 7;
}

}  // namespace

WorkFolderCleanup CleanWorkFolder(const std::string& folder, std::time_t now, uint64_t freeBytes) {
  WorkFolderCleanup result;
  std::tm nowUtc{};
  gmtime_r(&now, &nowUtc);

  KeptFiles kept;
  std::error_code ec;
  // A folder that cannot be opened, or an error while iterating, ends the loop quietly with the
  // counts gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::tm accessUtc{};
    const std::time_t accessed = st.st_atim.tv_sec;
    gmtime_r(&accessed, &accessUtc);
    if (IsStale(nowUtc, accessUtc)) {
      std::error_code removeError;
      if (fs::remove(path, removeError)) ++result.deletedOld;
      continue;
    }
    result.keptBytes += static_cast<uint32_t>(st.st_size);
    kept[{static_cast<int64_t>(st.st_atim.tv_sec), st.st_atim.tv_nsec}] = path;
  }

  // Example: free 1000 bytes and kept 150 gives an excess of 50. The oldest file (30) is removed,
  // leaving 20; the next (40) is removed and covers it, so the loop stops.
  const uint64_t tenthOfFree = freeBytes / 10;
  if (result.keptBytes <= tenthOfFree) return result;
  uint64_t excess = result.keptBytes - tenthOfFree;
  for (const auto& [accessed, path] : kept) {
    std::error_code sizeError;
    const uint64_t size = fs::file_size(path, sizeError);
    std::error_code removeError;
    if (fs::remove(path, removeError)) ++result.deletedForSpace;
    // A file whose size cannot be read is still removed and counted, but it does not reduce the
    // excess.
    if (sizeError) continue;
    if (size >= excess) break;
    excess -= size;
  }
  return result;
}

void RunStartupHousekeeping(SettingsStore& store) {
  const std::string work = store.WorkFolder();
  if (platform::FolderExists(work)) {
    std::error_code ec;
    const fs::space_info space = fs::space(work, ec);
    // If the disk's free space cannot be read, the folder is left uncleaned.
    if (!ec) CleanWorkFolder(work, std::time(nullptr), space.free);
  } else {
    platform::CreateFolderPath(work);
  }
  platform::CreateFolderPath(store.RecordFolder());
  platform::CreateFolderPath(store.CacheFolder());
}

}  // namespace settings
