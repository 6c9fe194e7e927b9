// A starting song of the content builder's test pack, loaded by a core on the
// no-sound output against the reference service on loopback: the service
// renders each package on first request, the core fetches, deciphers and arms
// every block. A binary of its own: the content connection is process-wide
// and here it is the pack's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "EngineTestSupport.h"
#include "content/ContentDb.h"
#include "contentgen/PackBuilder.h"
#include "engine/BlockPlayback.h"
#include "platform/IniFile.h"
#include "server/ManifestPackageRenderer.h"
#include "server/ServiceFixture.h"

namespace engine::testing {
namespace {

// Fixture for loading a starting song against the reference service. The pack is built once for
// the whole suite into a directory held in static members, so every test shares it. A failed build
// is not reported here: it is recorded, and each test reports it through its first assertion.
class StartingSongTest : public ::testing::Test {
 protected:
  // The TempDir is created with new so that it lives from the first test to TearDownTestSuite. The
  // content folder is switched to the pack only when the build succeeded, because that setting is
  // process-wide and a half-built pack must not become the source of content.
  static void SetUpTestSuite() {
    root_ = new testing_support::TempDir();
    contentgen::PackBuildOptions options = contentgen::TestPackOptions();
    options.prerender = contentgen::PrerenderMode::None;  // the service renders on request
    std::string error;
    built_ = contentgen::BuildContentPack(Pack(), options, nullptr, &error);
    buildError_ = error;
    if (built_) content::SetContentFolder(Pack().string());
  }
  static void TearDownTestSuite() {
    // Pairs with the new in SetUpTestSuite. The pointer is cleared so a stale directory object is
    // not reused.
    delete root_;
    root_ = nullptr;
  }
  static std::filesystem::path Pack() { return std::filesystem::path(root_->path()) / "pack"; }

  // The starting song with the fewest bytes, so the first renders stay few.
  static std::filesystem::path SmallestStartingSong() {
    // Keeps the entry with the smallest size seen so far; the first entry is taken while smallest
    // is still empty. If the folder holds no songs, the empty path is returned and the test fails
    // on it.
    std::filesystem::path smallest;
    for (const auto& entry : std::filesystem::directory_iterator(Pack() / "rbw"))
      if (smallest.empty() || entry.file_size() < std::filesystem::file_size(smallest)) smallest = entry.path();
    return smallest;
  }

  static testing_support::TempDir* root_;
  static bool built_;
  static std::string buildError_;
};

testing_support::TempDir* StartingSongTest::root_ = nullptr;
bool StartingSongTest::built_ = false;
std::string StartingSongTest::buildError_;

TEST_F(StartingSongTest, EveryBlockEndsArmedWithItsPackageFetchedFromTheService) {
  // A failed build shows the builder's own error text here instead of a later, less telling
  // failure.
  ASSERT_TRUE(built_) << buildError_;
  const std::filesystem::path songPath = SmallestStartingSong();
  ASSERT_FALSE(songPath.empty());
  const auto songBytes = platform::ReadFileBytes(songPath.string());
  ASSERT_TRUE(songBytes);

  std::string error;
  // Create reports its failure through error, which the assertion prints.
  auto renderer = server::ManifestPackageRenderer::Create(Pack(), 2, error);
  ASSERT_TRUE(renderer) << error;
  testing_support::TempDir data;
  server::ServiceOptions serviceOptions;
  serviceOptions.contentFolder = Pack().string();
  serviceOptions.dataFolder = data.path();
  // Port 0 leaves the choice of port to the service; the engine is pointed at whatever
  // service.port() reports.
  serviceOptions.port = 0;
  serviceOptions.threads = 4;
  server_testing::RunningService service(serviceOptions, renderer.get());

  // The engine is built by hand rather than through MakeEngine, so that its sound server can be
  // the loopback service started above.
  EngineRig rig("SoundOutput=nosound\r\n", RigContent::AlreadyChosen);
  EngineOptions options;
  options.loop = &rig.loop;
  options.settings = rig.store.get();
  options.messages = rig.reporter.get();
  options.pusher = &rig.pusher;
  options.soundServer = {"127.0.0.1", service.port()};
  options.installCrashFilter = false;
  options.raiseProcessPriority = false;
  CEngineMain engine(options);
  ASSERT_TRUE(engine.Initialise());
  // TextOrProtected accepts the file bytes in either form, so the pack's song file can be passed
  // as read.
  ASSERT_EQ(engine.LoadSongText(*songBytes, song::SongDataForm::TextOrProtected), song::SongLoadStatus::Loaded)
      << songPath;

  // Only items with a sound path count as blocks that need a package; items without one are not
  // expected to arm.
  std::vector<BlockPlayback*> blocks;
  for (const auto& track : engine.Song().tracks)
    for (const auto& item : track->Items())
      if (!item->soundPath.empty()) blocks.push_back(BlockPlayback::Of(*item));
  ASSERT_GE(blocks.size(), 4u) << "a starting song arranges several blocks";
  ASSERT_TRUE(std::none_of(blocks.begin(), blocks.end(), [](BlockPlayback* block) { return block == nullptr; }));

  // Polls every 50 ms for up to three minutes until every block's state is at least 2. The check
  // after the loop requires exactly 2, so a block that timed out, or moved past 2, fails with its
  // sound path.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  auto settled = [&] {
    return std::all_of(blocks.begin(), blocks.end(), [](BlockPlayback* block) { return block->State() >= 2; });
  };
  while (!settled() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (BlockPlayback* block : blocks) EXPECT_EQ(block->State(), 2) << block->Item().soundPath;
  // Any message shown to the user during loading fails the test, and the message text is printed
  // with it.
  EXPECT_TRUE(rig.presenter.shown.empty()) << rig.presenter.shown.front().second;
}

}  // namespace
}  // namespace engine::testing
