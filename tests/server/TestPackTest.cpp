// The service over the content builder's real test pack: packages rendered
// on first request from the manifest, starting songs, the lyrics library.
#include <gtest/gtest.h>

#include <chrono>

#include "ServiceFixture.h"
#include "contentgen/PackBuilder.h"
#include "contentgen/PackManifest.h"
#include "content/SoundPackageCipher.h"
#include "server/ListText.h"
#include "server/ManifestPackageRenderer.h"

namespace server_testing {
namespace {

// Builds the content builder's test pack once for the whole suite, in a shared temp folder. Each
// test then gets a fresh data folder, a manifest renderer and a running service over that pack.
class TestPackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pack folder outlives each test, so it is held by a static pointer and deleted in
    // TearDownTestSuite.
    root_ = new testing_support::TempDir();
    contentgen::PackBuildOptions options = contentgen::TestPackOptions();
    // With no prerendering, every package must come from the renderer when first requested.
    options.prerender = contentgen::PrerenderMode::None;  // everything renders on request
    std::string error;
    built_ = contentgen::BuildContentPack(Pack(), options, nullptr, &error);
    // The outcome is stored rather than asserted here, so each test's SetUp reports the build
    // error.
    buildError_ = error;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static std::filesystem::path Pack() { return std::filesystem::path(root_->path()) / "pack"; }

  void SetUp() override {
    ASSERT_TRUE(built_) << buildError_;
    std::string error;
    renderer_ = server::ManifestPackageRenderer::Create(Pack(), 1, error);
    ASSERT_TRUE(renderer_) << error;
    server::ServiceOptions options;
    options.contentFolder = Pack().string();
    options.dataFolder = data_.path();
    options.port = 0;
    options.threads = 4;
    running_ = std::make_unique<RunningService>(options, renderer_.get());
  }

  // The first manifest entry whose path starts with `prefix`, without the "qlnnew/" folder.
  static std::string FirstPackage(const std::string& prefix) {
    std::string error;
    const auto manifest = contentgen::PackManifest::Load(Pack() / contentgen::kManifestFileName, &error);
    std::string first;
    for (const auto& [path, recipe] : manifest->entries()) {
      // Keeps the lexically smallest matching path, so the pick is the same whatever order
      // entries() yields.
      if (path.starts_with(prefix) && (first.empty() || path < first)) first = path;
    }
    // Removes the 7-character "qlnnew/" prefix, while presong/ paths keep theirs, matching the
    // /qlnnew/ URL form.
    return first.starts_with("qlnnew/") ? first.substr(7) : first;
  }

  static testing_support::TempDir* root_;
  static bool built_;
  static std::string buildError_;
  testing_support::TempDir data_;
  std::unique_ptr<server::ManifestPackageRenderer> renderer_;
  std::unique_ptr<RunningService> running_;
};

testing_support::TempDir* TestPackTest::root_ = nullptr;
bool TestPackTest::built_ = false;
std::string TestPackTest::buildError_;

TEST_F(TestPackTest, UnrenderedPackagesRenderOnFirstRequestAsEncipheredOggVorbis) {
  for (const std::string prefix : {"qlnnew/", "presong/"}) {
    const std::string name = FirstPackage(prefix);
    ASSERT_FALSE(name.empty()) << prefix;
    SCOPED_TRACE(name);
    // The package file must be absent from the pack before the request.
    ASSERT_FALSE(std::filesystem::exists(Pack() / prefix / name));
    auto res = running_->Client().Get(("/qlnnew/" + name).c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
    // The reply is enciphered. After DecipherSoundPackage it must start with the Ogg page marker
    // OggS.
    const auto plain = content::DecipherSoundPackage(res->body);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->substr(0, 4), "OggS");
    // The rendered package is kept under the data folder's packages tree.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(data_.path()) / "packages" / name));
  }
}

TEST_F(TestPackTest, StartingSongsAndLyricsComeFromThePack) {
  std::string song;
  // Any song from the pack's rbw folder will do, so the first one listed is taken.
  for (const auto& entry : std::filesystem::directory_iterator(Pack() / "rbw")) {
    song = entry.path().filename().string();
    break;
  }
  ASSERT_FALSE(song.empty());
  auto client = running_->Client();
  auto res = client.Post(("/rbw/" + song).c_str(), "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->body.size(), std::filesystem::file_size(Pack() / "rbw" / song));

  // For each language, walks the lyrics library from the category list to a title list to one
  // lyric. Each step takes the first field of the first record as the next id.
  for (const char* language : {"0", "1"}) {
    auto categories = client.Get((std::string("/msgs/gasa_cate.qln?language=") + language).c_str());
    ASSERT_TRUE(categories);
    const std::string& list = categories->body;
    ASSERT_NE(list.find(server::kRecordSeparator), std::string::npos) << language;
    const std::string categoryId = list.substr(0, list.find(server::kFieldSeparator));
    auto titles = client.Get(("/msgs/gasa_title.qln?cid=" + categoryId + "&language=" + language).c_str());
    ASSERT_TRUE(titles);
    ASSERT_NE(titles->body.find(server::kRecordSeparator), std::string::npos);
    const std::string lyricId = titles->body.substr(0, titles->body.find(server::kFieldSeparator));
    auto lyric = client.Get(("/msgs/gasa_content.qln?id=" + lyricId + "&language=" + language).c_str());
    ASSERT_TRUE(lyric);
    EXPECT_EQ(lyric->status, 200);
    EXPECT_NE(lyric->body.find(server::kFieldSeparator), std::string::npos);
  }
}

}  // namespace
}  // namespace server_testing
