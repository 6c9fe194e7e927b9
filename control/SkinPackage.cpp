/*
 * Loads a skin package as a dynamic library, makes its skin object through the exported create
 * function, and checks the site code, server kinds and window shapes before handing the package
 * out. The shaping calls pass a private recorder to the skin as both window and view. The skin
 * calls back into it, and the recorded values become the WindowShaping result only when the skin
 * reports success. The library handle is moved into the package and closed after the skin object
 * is deleted.
 */
#include "control/SkinPackage.h"

#include "control/SkinMovies.h"
#include "platform/Folders.h"

namespace control {
namespace {

using CreateSkinFn = void*();

// Collects what the package does to a window and its view.
class ShapingRecorder final : public skin::SkinWindow, public skin::SkinView {
 public:
  // Holds the frame the caller passed; GetFrameSize hands it back to the skin whenever the skin
  // asks.
  explicit ShapingRecorder(WindowFrame frame) : frame_(frame) {}

  void GetFrameSize(int& width, int& height) override {
    width = frame_.width;
    height = frame_.height;
  }
  void SetWindowSize(int width, int height) override {
    result_.windowWidth = width;
    result_.windowHeight = height;
  }
  void SetRoundRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override {
    result_.regionLeft = left;
    result_.regionTop = top;
    result_.regionRight = right;
    result_.regionBottom = bottom;
    result_.cornerWidth = cornerWidth;
    result_.cornerHeight = cornerHeight;
  }
  // The position is dropped and only the size reaches the result; viewMoved stays false when the
  // skin never calls this.
  void MoveView(int /*x*/, int /*y*/, int width, int height) override {
    result_.viewMoved = true;
    result_.viewWidth = width;
    result_.viewHeight = height;
  }

  // A failed shaping yields nullopt even if some callbacks already ran, so partial values never
  // leave the recorder.
  std::optional<WindowShaping> Result(bool shaped) const {
    return shaped ? std::optional<WindowShaping>(result_) : std::nullopt;
  }

 private:
  WindowFrame frame_;
  WindowShaping result_;
};

}  // namespace

std::unique_ptr<SkinPackage> SkinPackage::Load(const std::string& rbsPath, std::string& error) {
  error.clear();
  // Checked first so a missing file gets its own message rather than the loader's error text.
  if (!platform::FileExists(rbsPath)) {
    error = rbsPath + " is missing";
    return nullptr;
  }
  platform::DynamicLibrary library;
  if (!library.Open(rbsPath)) {
    error = rbsPath + " is not a skin package (" + library.LastError() + ")";
    return nullptr;
  }
  auto* create = library.FindFunction<CreateSkinFn>(skin::kCreateSkinSymbol);
  // Both exports are required although only CreateSkin is called here, so a package lacking
  // ReleaseSkin is refused before any object is made.
  if (create == nullptr || library.FindExport(skin::kReleaseSkinSymbol) == nullptr) {
    error = rbsPath + " is not a skin package (it does not export CreateSkin and ReleaseSkin)";
    return nullptr;
  }
  auto* object = static_cast<skin::CRiffBoxSkin*>(create());
  if (object == nullptr) {
    error = rbsPath + " could not make its skin object";
    return nullptr;
  }
  // From here the package owns both the library and the object, so returning null on damage
  // destroys them through the destructor.
  std::unique_ptr<SkinPackage> package(new SkinPackage(std::move(library), object, rbsPath));
  if (std::string damage = package->CheckResources(); !damage.empty()) {
    error = rbsPath + " is damaged: " + damage;
    return nullptr;
  }
  return package;
}

SkinPackage::SkinPackage(platform::DynamicLibrary library, skin::CRiffBoxSkin* skin, std::string path)
    : library_(std::move(library)), skin_(skin), path_(std::move(path)) {}

SkinPackage::~SkinPackage() {
  // Operation 0: the package's own destructor, while its code is still loaded.
  delete skin_;
  library_.Close();
}

std::string SkinPackage::CheckResources() {
  std::string host;
  int port = 0;
  // For the site code kind an empty host counts as damage; for the server kinds only the call's
  // result matters. host and port are scratch values reused by every call.
  if (!skin_->GetServer(skin::kSiteCodeKind, &host, &port) || host.empty()) return "no readable site code";
  for (int kind = 0; kind < skin::kServerKindCount; ++kind) {
    if (!skin_->GetServer(kind, &host, &port)) return "the address of server kind " + std::to_string(kind) + " does not open";
  }
  ShapeRecord shape;
  // Window types are checked over the movie count, 0..7, so any one unreadable shape rejects the
  // whole package.
  for (int type = 0; type < kSkinMovieCount; ++type) {
    if (!skin_->GetShape(type, &shape)) return "the shape of window type " + std::to_string(type) + " is unusable";
  }
  return {};
}

bool SkinPackage::LoadMovie(CFlashLoadSkeleton& view, int index) { return skin_->LoadMovie(&view, index, nullptr); }

bool SkinPackage::LoadMovie(CFlashLoadSkeleton& view, int index, const std::string& explicitPath) {
  // An empty explicit path is passed as null, the same as the one-argument overload.
  return skin_->LoadMovie(&view, index, explicitPath.empty() ? nullptr : explicitPath.c_str());
}

std::optional<ShapeRecord> SkinPackage::GetShape(int windowType) {
  ShapeRecord shape;
  if (!skin_->GetShape(windowType, &shape)) return std::nullopt;
  return shape;
}

bool SkinPackage::GetServer(int kind, std::string& host, int& port) { return skin_->GetServer(kind, &host, &port); }

void SkinPackage::SetFolderMode(bool on) { skin_->SetFolderMode(on); }

std::optional<WindowShaping> SkinPackage::ShapeWindow(int windowType, WindowFrame frame) {
  ShapingRecorder recorder(frame);
  return recorder.Result(skin_->ShapeWindow(windowType, &recorder, &recorder));
}

std::optional<WindowShaping> SkinPackage::ShapeMainWindow(int windowType, bool extraArea, WindowFrame frame,
                                                          const std::optional<ShapeRecord>& record) {
  ShapingRecorder recorder(frame);
  return recorder.Result(
      skin_->ShapeMainWindow(windowType, extraArea, &recorder, &recorder, record ? &*record : nullptr));
}

std::optional<WindowShaping> SkinPackage::ShapeWindowWith(int windowType, const std::optional<ShapeRecord>& record,
                                                          WindowFrame frame) {
  ShapingRecorder recorder(frame);
  return recorder.Result(skin_->ShapeWindowWith(windowType, &recorder, &recorder, record ? &*record : nullptr));
}

}  // namespace control
