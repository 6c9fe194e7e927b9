// The skin object as the control sees it, and the two exports of a skin
// package (.rbs). The order of the virtual operations of CRiffBoxSkin, and of
// the two shaping callbacks below, is the binary contract between the control
// and every package file: never reorder them.
//
// The control finds the exports by their exact exported names, the Itanium
// names of the declarations at the end of this file:
//   void* CreateSkin()           _Z10CreateSkinv
//   void  ReleaseSkin(void*)     _Z11ReleaseSkinPv
// It destroys the object through operation 0 (the destructor) and unloads the
// package only afterwards.
#pragma once

#include <string>

#include "bridge/CFlashLoadSkeleton.h"
#include "control/ShapeRecord.h"

namespace skin {

inline constexpr char kCreateSkinSymbol[] = "_Z10CreateSkinv";
inline constexpr char kReleaseSkinSymbol[] = "_Z11ReleaseSkinPv";

// Server kinds of GetServer, and the kind that answers the site code.
enum ServerKind : int {
  kPresenceServer = 0,
  kSlotServer = 1,
  kSoundServer = 2,
  kRecordServer = 3,
};
inline constexpr int kServerKindCount = 4;
inline constexpr int kSiteCodeKind = 10000;

// A window the skin shapes. Sizes are in pixels; the region is in window
// coordinates. Implemented by the caller; no destructor in the contract.
class SkinWindow {
 public:
  // Width and height the frame adds around the client area (window
  // rectangle minus client rectangle).
  virtual void GetFrameSize(int& width, int& height) = 0;
  // Resizes the whole window, keeping its top-left corner.
  virtual void SetWindowSize(int width, int height) = 0;
  // Clips the window to a rounded rectangle with the given corner ellipse.
  virtual void SetRoundRegion(int left, int top, int right, int bottom, int cornerWidth,
                              int cornerHeight) = 0;

 protected:
  ~SkinWindow() = default;
};

// The movie view inside a shaped window.
class SkinView {
 public:
  virtual void MoveView(int x, int y, int width, int height) = 0;

 protected:
  ~SkinView() = default;
};

class CRiffBoxSkin {
 public:
  // Slot 0: destroy. Removes the movie files it extracted and still exist.
  virtual ~CRiffBoxSkin() = default;
  // Slot 1: true reads movies from loose files in the folder named after
  // the site code beside the package, false from the package itself.
  virtual void SetFolderMode(bool on) = 0;
  // Slot 2: shapes window `type` (0..7) and its view from the package's record.
  virtual bool ShapeWindow(int type, SkinWindow* window, SkinView* view) = 0;
  // Slot 3: as slot 4; for the main window (type 0) `extraArea` adds 100 px
  // below the movie for the control's strip.
  virtual bool ShapeMainWindow(int type, bool extraArea, SkinWindow* window, SkinView* view,
                               const control::ShapeRecord* record) = 0;
  // Slot 4: as slot 2; a non-null `record` replaces the package's record.
  virtual bool ShapeWindowWith(int type, SkinWindow* window, SkinView* view,
                               const control::ShapeRecord* record) = 0;
  // Slot 5: loads movie `index` into `loader`. A non-null `explicitPath`
  // naming an existing file is loaded instead of the package's movie.
  virtual bool LoadMovie(CFlashLoadSkeleton* loader, int index, const char* explicitPath) = 0;
  // Slot 6: host and port of server kind 0..3, or the site code in `host`
  // for kSiteCodeKind.
  virtual bool GetServer(int kind, std::string* host, int* port) = 0;
  // Slot 7: the shape record of window type 0..7.
  virtual bool GetShape(int type, control::ShapeRecord* shape) = 0;
};

}  // namespace skin

// A new skin object (a CRiffBoxSkin), or null when it cannot be made.
void* CreateSkin();
// Destroys an object of CreateSkin; null is ignored.
void ReleaseSkin(void* skin);
