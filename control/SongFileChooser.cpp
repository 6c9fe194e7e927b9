/*
 * Picks zenity or kdialog from the PATH and builds that program's arguments for open or save, with
 * the song filter and the start folder. It runs the program, capturing its output, and turns the
 * printed path into the result. No display, no chooser program, a non-zero exit or empty output
 * each yield nullopt.
 */
#include "control/SongFileChooser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/Folders.h"
#include "platform/Process.h"

namespace control {
namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::string FindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;  // the working folder is never searched
    const std::string candidate = platform::JoinPath(folder, program);
    struct stat info {};
    // Only a regular file the user may execute counts, so a folder or a non-executable file with
    // the program's name is passed over.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

bool OnKdeDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && std::string_view(desktop).find("KDE") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> ChooseSongFile(ChooseFor purpose, const std::string& startFolder,
                                          const std::string& title) {
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return std::nullopt;
  const std::string zenity = FindOnPath("zenity");
  const std::string kdialog = FindOnPath("kdialog");
  std::vector<std::string> argv;
  // kdialog is used when it is the only chooser found or the desktop is KDE; with both installed
  // on another desktop, zenity is chosen.
  if (!kdialog.empty() && (zenity.empty() || OnKdeDesktop())) {
    // kdialog takes the start folder as a plain argument: one that starts
    // with '-' would read as an option.
    std::string start = startFolder.empty() ? std::string(".") : startFolder;
    if (start.front() == '-') start = "./" + start;
    argv = {kdialog, "--title", title, purpose == ChooseFor::Save ? "--getsavefilename" : "--getopenfilename", start,
            "*.rbw|RiffBox songs (*.rbw)"};
  } else if (!zenity.empty()) {
    argv = {zenity, "--file-selection", "--title=" + title, "--file-filter=RiffBox songs (*.rbw) | *.rbw",
            "--file-filter=All files | *"};
    if (purpose == ChooseFor::Save) {
      // With this flag zenity asks before returning a file that already exists.
      argv.push_back("--save");
      argv.push_back("--confirm-overwrite");
    }
    // The trailing '/' opens the chooser inside the folder.
    if (!startFolder.empty()) argv.push_back("--filename=" + startFolder + (startFolder.back() == '/' ? "" : "/"));
  } else {
    return std::nullopt;
  }
  const std::optional<platform::ProcessResult> result = platform::RunProcess(argv, platform::ProcessOutput::Capture);
  if (!result || result->exitCode != 0) return std::nullopt;  // 1: the user cancelled
  std::string chosen = result->output;
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  // Output made only of line breaks counts as no choice.
  if (chosen.empty()) return std::nullopt;
  // Only a missing extension is added: "song" becomes "song.rbw", while "song.txt" is kept as
  // chosen.
  if (purpose == ChooseFor::Save && std::filesystem::path(chosen).extension().empty()) chosen += ".rbw";
  return chosen;
}

}  // namespace control
