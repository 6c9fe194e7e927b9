// The edition packages as the control loads them (dlopen, exports by their
// mangled names), and the packages with bad data that the build makes.
#include "control/SkinPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "control/SkinMovies.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Folder where the build puts the edition packages and other binaries; RIFFBOX_BINARY_DIR comes
// from the build.
const std::string kBin = std::string(RIFFBOX_BINARY_DIR) + "/bin";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ReadingView : public CFlashLoadSkeleton {
 public:
  // Reads the movie's bytes inside the call, before the package removes the extracted file.
  void LoadMovie(int /*layer*/, const std::string& path) override { movie = ReadAll(path); }
  std::string movie;
};

// Returns null as well as failing the test, so the caller's ASSERT stops before a null package is
// used. The error text goes into the failure message.
std::unique_ptr<control::SkinPackage> LoadOrFail(const std::string& path) {
  std::string error;
  std::unique_ptr<control::SkinPackage> package = control::SkinPackage::Load(path, error);
  EXPECT_NE(package, nullptr) << error;
  return package;
}

TEST(SkinPackageTest, BothEditionsLoadSideBySide) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
  std::unique_ptr<control::SkinPackage> korean = LoadOrFail(kBin + "/QLN.rbs");
  std::unique_ptr<control::SkinPackage> english = LoadOrFail(kBin + "/QLNENG.rbs");
  ASSERT_TRUE(korean && english);

  // Each package answers with its own data although both are loaded.
  for (auto [package, site] : {std::pair{korean.get(), "QLN"}, std::pair{english.get(), "QLNENG"}}) {
    std::string host;
    int port = 0;
    // kSiteCodeKind gives each edition its own site code, which shows the two loaded packages do
    // not share data.
    ASSERT_TRUE(package->GetServer(skin::kSiteCodeKind, host, port));
    EXPECT_EQ(host, site);
    // Kind 0 expects the presence port and every later kind the service port, all on one service
    // host set by the build.
    const int ports[] = {RIFFBOX_SKIN_PRESENCE_PORT, RIFFBOX_SKIN_SERVICE_PORT, RIFFBOX_SKIN_SERVICE_PORT,
                         RIFFBOX_SKIN_SERVICE_PORT};
    for (int kind = 0; kind < skin::kServerKindCount; ++kind) {
      ASSERT_TRUE(package->GetServer(kind, host, port)) << site << " kind " << kind;
      EXPECT_EQ(host, RIFFBOX_SKIN_SERVICE_HOST);
      EXPECT_EQ(port, ports[kind]);
    }
    const std::optional<control::ShapeRecord> main = package->GetShape(0);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width, 1280);
    EXPECT_EQ(main->height, 760);

    ReadingView view;
    ASSERT_TRUE(package->LoadMovie(view, control::kMovieMain)) << site;
    EXPECT_EQ(view.movie, ReadAll(std::string(RIFFBOX_BINARY_DIR) + "/movies/riffbox.html"));
    EXPECT_EQ(std::distance(fs::directory_iterator(runtime.path()), fs::directory_iterator()), 0);
  }
}

TEST(SkinPackageTest, ShapingGivesWhatTheWindowShouldLookLike) {
  std::unique_ptr<control::SkinPackage> package = LoadOrFail(kBin + "/QLN.rbs");
  ASSERT_TRUE(package);
  const control::ShapeRecord main = *package->GetShape(0);
  // A frame of 8 and 30 is added around the client area; the region starts 4 in from the left
  // (half of 8) and 30 down.
  const control::WindowFrame frame{8, 30};

  struct Case {
    bool extraArea;
    int clientExtra;
    int regionBottomExtra;
  };
  // Without the extra area the client grows by 10 and the region bottom moves up 5. With it, both
  // grow by a further 100, e.g. window height 760 + 110 + 30 = 900.
  for (const Case& c : {Case{false, 10, -5}, Case{true, 110, 95}}) {
    const std::optional<control::WindowShaping> s = package->ShapeMainWindow(0, c.extraArea, frame);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowWidth, main.width + 8);
    EXPECT_EQ(s->windowHeight, main.height + c.clientExtra + 30);
    EXPECT_EQ(s->regionLeft, main.left + 4);
    EXPECT_EQ(s->regionTop, main.top + 30);
    EXPECT_EQ(s->regionRight, main.right);
    EXPECT_EQ(s->regionBottom, main.bottom + 30 + c.regionBottomExtra);
    EXPECT_TRUE(s->viewMoved);
    EXPECT_EQ(s->viewWidth, main.width);
    EXPECT_EQ(s->viewHeight, main.height);
  }
  // ShapeWindow with a frame gives the same height as the case without the extra area: 760 + 10 +
  // 30 = 800.
  EXPECT_EQ(package->ShapeWindow(0, frame)->windowHeight, main.height + 10 + 30);

  // A caller's record replaces the package's.
  const std::optional<control::WindowShaping> popup =
      package->ShapeWindowWith(4, control::ShapeRecord{800, 600, 800, 600, 10, 10, 0, 0});
  // With no frame given, the window is the record's own 800 by 600.
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->windowWidth, 800);
  EXPECT_EQ(popup->windowHeight, 600);
  EXPECT_EQ(popup->regionRight, 800);
  EXPECT_EQ(popup->regionBottom, 600);
  EXPECT_EQ(popup->cornerWidth, 10);
  EXPECT_EQ(popup->cornerHeight, 10);
  EXPECT_TRUE(popup->viewMoved);

  const std::optional<control::WindowShaping> loading = package->ShapeWindow(1);
  ASSERT_TRUE(loading);
  // Window type 1 keeps its view in place, and types 8 and -1 have no shape.
  EXPECT_FALSE(loading->viewMoved);
  EXPECT_FALSE(package->ShapeWindow(8));
  EXPECT_FALSE(package->ShapeWindow(-1));
}

// Each bad input gives a null package and an error that names both the path and the fault. The
// damaged packages come from the build's test package folder.
TEST(SkinPackageTest, ABadPackageIsRefusedNamingTheFileAndTheFault) {
  TempDir dir;
  const std::string notAPackage = dir.File("TEXT.rbs");
  std::ofstream(notAPackage) << "just text";
  const std::string packages = RIFFBOX_SKIN_TEST_PACKAGES;
  struct Case {
    std::string path;
    std::string fault;
  };
  for (const Case& c : std::vector<Case>{
           {dir.File("NONE.rbs"), "is missing"},
           {notAPackage, "is not a skin package"},
           {kBin + "/libPebbleUtilzU.so", "does not export CreateSkin and ReleaseSkin"},
           {packages + "/Damaged.rbs", "is damaged: the address of server kind 2"},
           {packages + "/ShortShape.rbs", "is damaged: the shape of window type 4"},
       }) {
    std::string error;
    EXPECT_EQ(control::SkinPackage::Load(c.path, error), nullptr) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

}  // namespace
