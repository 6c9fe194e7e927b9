// Updates the service left in the program folder, installed before the
// control is loaded (nothing of ours has the files open then):
// - "Launcher_exe1.exe" is copied over "Launcher_exe.exe" and deleted;
// - "upgrade.tmp" becomes the updater "upgrade.exe" (the updater's file
//   names stay those the service and the control's version check use);
// - every "ResourceDll_<name>.tmp" replaces the library "ResourceDll_<name>.so".
// A running updater is ended first, so that its file can be replaced.
#pragma once

#include <string>
#include <vector>

namespace host {

inline constexpr char kUpdaterFileName[] = "upgrade.exe";

struct UpdateResult {
  // One "<file> : <error text>" per file that could not be replaced.
  std::vector<std::string> errors;
};

// Ends every process of this user whose program is the updater of
// `programFolder`, waiting up to 1000 ms for them to go. Returns how many
// were asked to end.
int StopRunningUpdater(const std::string& programFolder);

void InstallLauncherUpdate(const std::string& programFolder);
UpdateResult InstallPendingUpdates(const std::string& programFolder);

}  // namespace host
