// The skin object of a package: hands out the package's sealed resources
// (movies, window shapes, server addresses, site code) through the
// operations of CRiffBoxSkin. CreateSkin makes one over the resource table
// built into the package; tests make one over a table of their own.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "skin/RiffBoxSkinInterface.h"
#include "skin/SkinResources.h"

namespace skin {

// Host of every server kind the package has no usable address for.
inline constexpr std::string_view kDefaultServerHost = "127.0.0.1";
// Port of each server kind the package has no usable address for.
inline constexpr std::array<int, kServerKindCount> kDefaultServerPorts = {24220, 8080, 80, 8080};

class PackageSkin final : public CRiffBoxSkin {
 public:
  // `table` (a resource table) must outlive the object. `packageFolder` is
  // where folder mode finds the loose movies.
  PackageSkin(std::string_view table, std::string passPhrase, std::string packageFolder);
  ~PackageSkin() override;
  PackageSkin(const PackageSkin&) = delete;
  PackageSkin& operator=(const PackageSkin&) = delete;

  void SetFolderMode(bool on) override { folderMode_ = on; }
  bool ShapeWindow(int type, SkinWindow* window, SkinView* view) override;
  bool ShapeMainWindow(int type, bool extraArea, SkinWindow* window, SkinView* view,
                       const control::ShapeRecord* record) override;
  bool ShapeWindowWith(int type, SkinWindow* window, SkinView* view,
                       const control::ShapeRecord* record) override;
  bool LoadMovie(CFlashLoadSkeleton* loader, int index, const char* explicitPath) override;
  bool GetServer(int kind, std::string* host, int* port) override;
  bool GetShape(int type, control::ShapeRecord* shape) override;

 private:
  static constexpr size_t kMovieSlots = 10;
  enum class MainArea { kNone, kWithStrip };

  bool Shape(int type, MainArea area, SkinWindow* window, SkinView* view, const control::ShapeRecord* record);
  bool LoadLooseMovie(CFlashLoadSkeleton& loader, int index);
  // Writes movie `index` to a new uniquely named file; its path, or "".
  std::string ExtractMovie(int index);
  // The folder extracted movies go to: $XDG_RUNTIME_DIR, else a private
  // folder made on first use. "" when neither is available.
  std::string ExtractFolder();

  ResourceTable table_;
  std::string passPhrase_;
  std::string packageFolder_;
  bool folderMode_ = false;
  std::string siteCode_;  // cached after the first successful read
  std::array<std::string, kMovieSlots> extracted_;
  std::array<std::string, kMovieSlots> movieNames_;
  std::string privateFolder_;  // made by this object; removed with it
};

}  // namespace skin
