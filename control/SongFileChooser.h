// The desktop's file chooser for song files (zenity or kdialog, as the
// folder picker finds them), run as a program without a shell. A path only
// ever comes from the user's choice here; no path from a movie is opened.
#pragma once

#include <optional>
#include <string>

namespace control {

enum class ChooseFor { Open, Save };

// The chosen song file, or nullopt when the user cancelled or no chooser is
// available (no display, neither program on the PATH). A save path without
// an extension gets ".rbw".
std::optional<std::string> ChooseSongFile(ChooseFor purpose, const std::string& startFolder, const std::string& title);

}  // namespace control
