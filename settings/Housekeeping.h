// Start-up housekeeping, run before the sound system starts: old temporary
// render and preview files go, the rest is trimmed when it takes more than a
// tenth of the free disk space, and the record and cache folders are made.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "settings/SettingsStore.h"

namespace settings {

struct WorkFolderCleanup {
  int deletedOld = 0;       // last access not this month, or 7 or more days back in it
  int deletedForSpace = 0;  // trimmed because the kept files were too large
  uint64_t keptBytes = 0;   // sum of the kept files' sizes (low 32 bits each) before the trim
};

// Cleans `folder` (its files, not its sub-folders). `now` is the current time;
// dates are compared in UTC. `freeBytes` is the free space of the folder's disk.
WorkFolderCleanup CleanWorkFolder(const std::string& folder, std::time_t now, uint64_t freeBytes);

// Cleans the work folder and creates the work, record and cache folders.
void RunStartupHousekeeping(SettingsStore& store);

}  // namespace settings
