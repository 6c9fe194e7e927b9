/*
 * Wraps an optional skin and lets per-movie explicit files override it. With no skin set, any load
 * without a usable explicit file fails, and every shape request returns nullopt.
 */
#include "control/SkinSlot.h"

#include "platform/Folders.h"

namespace control {

void SkinSlot::SetExplicitPath(int index, std::string path) {
  if (index < 0 || index >= kSkinMovieCount) return;
  explicitPaths_[static_cast<size_t>(index)] = std::move(path);
}

bool SkinSlot::LoadMovie(CFlashLoadSkeleton& view, int index) {
  if (index >= 0 && index < kSkinMovieCount) {
    const std::string& path = explicitPaths_[static_cast<size_t>(index)];
    // Existence is checked on every load, so a path set before its file appears takes effect once
    // the file exists.
    if (!path.empty() && platform::FileExists(path)) {
      view.LoadMovie(0, path);
      return true;
    }
  }
  return skin_ != nullptr && skin_->LoadMovie(view, index);
}

std::optional<ShapeRecord> SkinSlot::GetShape(int windowType) {
  if (skin_ == nullptr) return std::nullopt;
  return skin_->GetShape(windowType);
}

}  // namespace control
