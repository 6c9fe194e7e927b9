/*
 * Swaps in files the service left in the program folder. StopRunningUpdater ends processes running
 * the folder's updater so that its file can be replaced. The install functions then rename or copy
 * the fresh files over the old ones, collecting an error text per file instead of stopping.
 */
#include "host/PendingUpdates.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/Folders.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// EPERM from signal 0 means the process exists but belongs to someone else.
bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void NoteError(UpdateResult& result, const fs::path& file, const std::error_code& ec) {
  result.errors.push_back(file.string() + " : " + ec.message());
}

}  // namespace

int StopRunningUpdater(const std::string& programFolder) {
  std::error_code ec;
  // Resolved so it can equal the resolved target of /proc/<pid>/exe.
  const fs::path updater = fs::weakly_canonical(fs::path(programFolder) / kUpdaterFileName, ec);
  if (ec) return 0;
  std::vector<pid_t> stopped;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only numeric /proc entries are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code readError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", readError);
    if (readError || exe != updater) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid != ::getpid() && ::kill(pid, SIGTERM) == 0) stopped.push_back(pid);
  }
  // One deadline for all: together the waits take at most about a second, not a second each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  for (pid_t pid : stopped) {
    while (ProcessAlive(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Counts the processes that were signalled, whether or not they ended in time.
  return static_cast<int>(stopped.size());
}

void InstallLauncherUpdate(const std::string& programFolder) {
  const fs::path fresh = fs::path(programFolder) / "Launcher_exe1.exe";
  std::error_code ec;
  if (!fs::exists(fresh, ec)) return;
  // Errors here are not reported; the caller gets nothing back.
  fs::copy_file(fresh, fs::path(programFolder) / "Launcher_exe.exe", fs::copy_options::overwrite_existing, ec);
  fs::remove(fresh, ec);
}

UpdateResult InstallPendingUpdates(const std::string& programFolder) {
  UpdateResult result;
  const fs::path folder(programFolder);
  std::error_code ec;

  const fs::path freshUpdater = folder / "upgrade.tmp";
  if (fs::exists(freshUpdater, ec)) {
    const fs::path updater = folder / kUpdaterFileName;
    fs::remove(updater, ec);
    // The fresh file is renamed only after the old updater is gone; a missing old updater is no
    // error.
    if (ec) {
      NoteError(result, updater, ec);
    } else {
      fs::rename(freshUpdater, updater, ec);
      if (ec) NoteError(result, freshUpdater, ec);
    }
  }

  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("ResourceDll_") || entry.path().extension() != ".tmp") continue;
    fs::path library = entry.path();
    // ResourceDll_x.tmp becomes ResourceDll_x.so.
    library.replace_extension(".so");
    std::error_code fileError;
    if (fs::exists(library, fileError)) {
      // A read-only library is made writable first, as the old installer did.
      fs::permissions(library, fs::perms::owner_write, fs::perm_options::add, fileError);
      fs::remove(library, fileError);
      if (fileError) {
        NoteError(result, library, fileError);
        // A library that cannot be removed keeps its old version, and the loop goes on to the next
        // file.
        continue;
      }
    }
    fs::rename(entry.path(), library, fileError);
    if (fileError) NoteError(result, entry.path(), fileError);
  }
  return result;
}

}  // namespace host
