// What the dialogs need from the skin package: their movie and their window
// shape, both by number (SkinMovie; window types use the same numbers).
#pragma once

#include <optional>
#include <string>

#include "bridge/CFlashLoadSkeleton.h"
#include "control/ShapeRecord.h"

namespace control {

class DialogSkin {
 public:
  virtual ~DialogSkin() = default;
  // Loads movie `index` into the view; false when there is no such movie.
  virtual bool LoadMovie(CFlashLoadSkeleton& view, int index) = 0;
  virtual std::optional<ShapeRecord> GetShape(int windowType) = 0;
};

// Movies read from a folder of built movies (<folder>/<name>.html), shapes
// from the built-in defaults below. Serves development and the tests until a
// skin package is loaded.
class MovieFolderSkin : public DialogSkin {
 public:
  explicit MovieFolderSkin(std::string folder) : folder_(std::move(folder)) {}
  bool LoadMovie(CFlashLoadSkeleton& view, int index) override;
  std::optional<ShapeRecord> GetShape(int windowType) override;

 private:
  std::string folder_;
};

// The shape a window type has when the skin gives none.
ShapeRecord DefaultShape(int windowType);

}  // namespace control
