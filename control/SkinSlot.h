// The skin the control's views and dialogs use: the edition's skin once one
// is loaded, nothing before. A movie with an explicit path (the message,
// recording-notice and loading movies of the control's paths) is read from
// that file when it exists, as the skin's own loader does for a given path.
// UI thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "control/DialogSkin.h"
#include "control/SkinMovies.h"

namespace control {

class SkinSlot : public DialogSkin {
 public:
  void Set(std::unique_ptr<DialogSkin> skin) { skin_ = std::move(skin); }
  bool HasSkin() const { return skin_ != nullptr; }
  DialogSkin* Get() const { return skin_.get(); }
  void Reset() { skin_.reset(); }

  // "" clears it. Indices outside the movie table are ignored.
  void SetExplicitPath(int index, std::string path);

  bool LoadMovie(CFlashLoadSkeleton& view, int index) override;
  std::optional<ShapeRecord> GetShape(int windowType) override;

 private:
  std::unique_ptr<DialogSkin> skin_;
  std::array<std::string, kSkinMovieCount> explicitPaths_;
};

}  // namespace control
