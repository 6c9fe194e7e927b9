// The skin package of the running edition (<program folder>/<site code>.rbs):
// loads the package file, makes its one skin object and hands out its
// movies, window shapes and server addresses. The skin object is destroyed
// before the package is unloaded.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "control/DialogSkin.h"
#include "platform/DynamicLibrary.h"
#include "skin/RiffBoxSkinInterface.h"

namespace control {

// What a window's frame adds around its client area. The overlay frames of
// the shell page have none; a desktop window with decorations has some.
struct WindowFrame {
  int width = 0;
  int height = 0;
};

// What a shaping operation decided for a window: its whole size, the
// rounded region it is clipped to (window coordinates), and where its view
// goes (the loading window leaves its view where it is).
struct WindowShaping {
  int windowWidth = 0;
  int windowHeight = 0;
  int regionLeft = 0;
  int regionTop = 0;
  int regionRight = 0;
  int regionBottom = 0;
  int cornerWidth = 0;
  int cornerHeight = 0;
  bool viewMoved = false;
  int viewWidth = 0;
  int viewHeight = 0;
};

class SkinPackage : public DialogSkin {
 public:
  // Loads the package file and makes its skin object. Null, with `error`
  // naming the file and what is wrong with it, when the file is missing, is
  // not a skin package, or carries a damaged or incomplete resource (site
  // code, server addresses, window shapes are all checked here).
  static std::unique_ptr<SkinPackage> Load(const std::string& rbsPath, std::string& error);
  ~SkinPackage() override;
  SkinPackage(const SkinPackage&) = delete;
  SkinPackage& operator=(const SkinPackage&) = delete;

  const std::string& Path() const { return path_; }

  // Movie `index` of the package (or of the loose files in folder mode).
  bool LoadMovie(CFlashLoadSkeleton& view, int index) override;
  // As above, but an existing file at `explicitPath` is loaded instead.
  bool LoadMovie(CFlashLoadSkeleton& view, int index, const std::string& explicitPath);
  std::optional<ShapeRecord> GetShape(int windowType) override;
  // Server kind 0..3 (skin::ServerKind): the package's address, else the
  // kind's default. skin::kSiteCodeKind: the site code in `host`. False when
  // the package's resource is damaged.
  bool GetServer(int kind, std::string& host, int& port);
  void SetFolderMode(bool on);

  // The shaping operations: what window type 0..7 should look like, from
  // the package's record or from `record` when given. The host window
  // applies the main window's result through ControlContainer::ShapeHostWindow,
  // the shell page a dialog's to its overlay frame.
  std::optional<WindowShaping> ShapeWindow(int windowType, WindowFrame frame = {});
  std::optional<WindowShaping> ShapeMainWindow(int windowType, bool extraArea, WindowFrame frame = {},
                                               const std::optional<ShapeRecord>& record = std::nullopt);
  std::optional<WindowShaping> ShapeWindowWith(int windowType, const std::optional<ShapeRecord>& record,
                                               WindowFrame frame = {});

 private:
  SkinPackage(platform::DynamicLibrary library, skin::CRiffBoxSkin* skin, std::string path);
  // Empty when every resource the control relies on opens; else what fails.
  std::string CheckResources();

  platform::DynamicLibrary library_;  // outlives skin_
  skin::CRiffBoxSkin* skin_;          // made by the package; destroyed through its destructor
  std::string path_;
};

}  // namespace control
