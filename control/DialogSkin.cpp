/*
 * Serves dialog movies from a folder of built files and window shapes from fixed defaults, both
 * keyed by the same movie number.
 */
#include "control/DialogSkin.h"

#include <filesystem>

#include "control/SkinMovies.h"

namespace control {

bool MovieFolderSkin::LoadMovie(CFlashLoadSkeleton& view, int index) {
  const std::string_view name = SkinMovieFileName(index);
  // An empty name from SkinMovieFileName means there is no movie for this index.
  if (name.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(folder_) / std::string(name);
  std::error_code error;
  // A missing file, or a failed check reported through the error code instead of an exception,
  // returns false and leaves the view untouched.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  view.LoadMovie(0, path.string());
  return true;
}

std::optional<ShapeRecord> MovieFolderSkin::GetShape(int windowType) {
  if (windowType < 0 || windowType >= kSkinMovieCount) return std::nullopt;
  return DefaultShape(windowType);
}

ShapeRecord DefaultShape(int windowType) {
  switch (windowType) {
    case kMovieMain: return RoundedShape(1280, 760, 0);
    case kMovieLoading: return RoundedShape(400, 160, 24);
    case kMovieLogin: return RoundedShape(440, 360, 24);
    case kMoviePopupNew:
    case kMoviePopupLoad:
    // The three popup windows share one size.
    case kMoviePopupSave: return RoundedShape(880, 600, 24);
    case kMovieRecordMessage: return RoundedShape(480, 320, 24);
    case kMovieMessage:
    // Any unknown window type falls back to the message dialog's shape.
    default: return RoundedShape(440, 240, 24);
  }
}

}  // namespace control
