/*
 * Finds a zenity or kdialog program and runs it as a folder or save-file chooser. Find requires a
 * display variable and searches PATH for both; Pick and PickSaveFile build each program's own
 * argument list; RunPicker runs it without a shell, capturing stdout, and turns a failed or empty
 * result into nullopt.
 */
#include "utilz/FolderPicker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Folders.h"
#include "platform/Process.h"

namespace utilz {

namespace {

// Unset and set-but-empty both count as not set.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Full path of an executable on the PATH, or "".
std::string FindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Splitting '/usr/bin::/bin' yields '/usr/bin', an empty entry and '/bin'; npos ends the loop
    // after the last entry.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;  // an empty entry would mean the working folder: never trusted
    const std::string candidate = platform::JoinPath(folder, program);
    struct stat info {};
    // Must be a regular, executable file; a folder of that name is passed over and the search goes
    // on.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

bool OnKdeDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // A substring test, so a colon-separated list of desktops matches when KDE is any of them.
  return desktop != nullptr && std::string_view(desktop).find("KDE") != std::string_view::npos;
}

// A folder argument that cannot be mistaken for an option.
std::string AsFolderArgument(std::string_view folder) {
  // Example: '-x' becomes './-x', which names the same relative folder but is not read as an
  // option.
  if (!folder.empty() && folder.front() == '-') return "./" + std::string(folder);
  return std::string(folder);
}

}  // namespace

std::optional<FolderPicker> FolderPicker::Find() {
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return std::nullopt;
  std::string zenity = FindOnPath("zenity");
  std::string kdialog = FindOnPath("kdialog");
  // kdialog wins when zenity is absent or the session is KDE; otherwise zenity is used whenever
  // present.
  if (!kdialog.empty() && (zenity.empty() || OnKdeDesktop())) return FolderPicker(Kind::Kdialog, kdialog);
  if (!zenity.empty()) return FolderPicker(Kind::Zenity, zenity);
  return std::nullopt;
}

bool FolderPicker::Installed() { return !FindOnPath("zenity").empty() || !FindOnPath("kdialog").empty(); }

std::optional<std::string> FolderPicker::Pick(std::string_view initialFolder, std::string_view title) const {
  std::vector<std::string> argv{program_};
  if (kind_ == Kind::Zenity) {
    argv.insert(argv.end(), {"--file-selection", "--directory"});
    if (!title.empty()) argv.push_back("--title=" + std::string(title));
    // The trailing '/' opens the picker inside the folder rather than at its parent.
    if (!initialFolder.empty()) {
      std::string start = "--filename=" + std::string(initialFolder);
      if (start.back() != '/') start += '/';
      argv.push_back(std::move(start));
    }
  } else {
    if (!title.empty()) argv.insert(argv.end(), {"--title", std::string(title)});
    argv.push_back("--getexistingdirectory");
    if (!initialFolder.empty()) argv.push_back(AsFolderArgument(initialFolder));
  }
  return RunPicker(argv);
}

std::optional<std::string> FolderPicker::PickSaveFile(std::string_view initialPath, std::string_view title) const {
  std::vector<std::string> argv{program_};
  if (kind_ == Kind::Zenity) {
    argv.insert(argv.end(), {"--file-selection", "--save", "--confirm-overwrite"});
    if (!title.empty()) argv.push_back("--title=" + std::string(title));
    if (!initialPath.empty()) argv.push_back("--filename=" + std::string(initialPath));
  } else {
    if (!title.empty()) argv.insert(argv.end(), {"--title", std::string(title)});
    argv.push_back("--getsavefilename");
    // The proposed path gets the same './' guard against a leading '-'.
    if (!initialPath.empty()) argv.push_back(AsFolderArgument(initialPath));
  }
  return RunPicker(argv);
}

std::optional<std::string> FolderPicker::RunPicker(const std::vector<std::string>& argv) const {
  const std::optional<platform::ProcessResult> result =
      platform::RunProcess(argv, platform::ProcessOutput::Capture);
  // Any non-zero exit, cancel included, and a failure to start at all give nullopt.
  if (!result || result->exitCode != 0) return std::nullopt;  // 1 is the user's cancel
  std::string picked = result->output;
  // Only one trailing newline is stripped; an answer that is empty afterwards counts as no pick.
  if (!picked.empty() && picked.back() == '\n') picked.pop_back();
  if (picked.empty()) return std::nullopt;
  return picked;
}

}  // namespace utilz
