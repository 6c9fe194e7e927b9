// The desktop's folder and save-file pickers (zenity or kdialog), run as a
// program without a shell; it reports the picked path on its stdout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utilz {

class FolderPicker {
 public:
  // The picker of this session's desktop: only when a display is set
  // (DISPLAY or WAYLAND_DISPLAY) and zenity or kdialog is on the PATH;
  // kdialog first on a KDE desktop, zenity first elsewhere.
  static std::optional<FolderPicker> Find();
  // Whether zenity or kdialog is on the PATH at all (a display or not).
  static bool Installed();

  // Shows the picker starting at `initialFolder` (empty: its default place).
  // The picked folder, or nullopt when the user cancelled or the picker failed.
  std::optional<std::string> Pick(std::string_view initialFolder, std::string_view title) const;
  // The save-file chooser starting at `initialPath` (a folder and a proposed
  // name); it asks before an existing file is replaced. The chosen path, or
  // nullopt when the user cancelled or the chooser failed.
  std::optional<std::string> PickSaveFile(std::string_view initialPath, std::string_view title) const;

 private:
  enum class Kind { Zenity, Kdialog };
  std::optional<std::string> RunPicker(const std::vector<std::string>& argv) const;
  FolderPicker(Kind kind, std::string program) : kind_(kind), program_(std::move(program)) {}

  Kind kind_;
  std::string program_;
};

}  // namespace utilz
