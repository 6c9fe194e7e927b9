// The skin object over resource tables made in the test: server fall-backs,
// damaged resources, shape records, movie extraction and folder mode.
#include "skin/PackageSkin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "skin/SkinResources.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Pass phrase under which MakeTable seals every resource; a skin given a different phrase reads
// them as damaged.
constexpr std::string_view kPassPhrase = "test-pass-phrase";

struct Resource {
  std::string type;
  uint32_t id;
  std::string content;
  bool damaged = false;  // one byte of the sealed form flipped
};

// Seals each content and packs the sealed forms into one table string. A damaged entry has bit
// 0x40 of its middle byte flipped, e.g. byte 5 of an 11-byte sealed form.
std::string MakeTable(const std::vector<Resource>& resources) {
  std::vector<skin::SkinResource> sealed;
  for (const Resource& r : resources) {
    std::string bytes = skin::SealResource(r.content, kPassPhrase);
    if (r.damaged) bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
    sealed.push_back({r.type, r.id, std::move(bytes)});
  }
  return skin::WriteResourceTable(sealed);
}

// Reads each movie while it is being loaded, as the view does.
class RecordingLoader : public CFlashLoadSkeleton {
 public:
  // Copies the file's bytes during the call, because the skin removes an extracted movie as soon
  // as LoadMovie returns.
  void LoadMovie(int /*layer*/, const std::string& path) override {
    paths.push_back(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    contents.push_back(bytes.str());
  }
  std::vector<std::string> paths;
  std::vector<std::string> contents;
};

// Counts the direct entries of a folder without recursing; used to show that extracted movies and
// private folders are gone.
size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PackageSkinTest, ServersFallBackToTheKindDefaultsWhenThePackageHasNoUsableAddress) {
  const std::string table = MakeTable({
      {"IP", 0, ""}, {"PORT", 0, "1234"},  // empty host
      {"IP", 1, "slot.example"},           // host without port
      {"IP", 3, "rec.example"}, {"PORT", 3, "9000"},
      {"IP", 10000, "QLNENG"},
  });
  skin::PackageSkin skin(table, std::string(kPassPhrase), "");
  struct Case {
    int kind;
    std::string host;
    int port;
  };
  for (const Case& c : std::vector<Case>{{0, "127.0.0.1", 24220},
                                         {1, "127.0.0.1", 8080},
                                         {2, "127.0.0.1", 80},
                                         {3, "rec.example", 9000}}) {
    std::string host;
    int port = -1;
    EXPECT_TRUE(skin.GetServer(c.kind, &host, &port)) << c.kind;
    EXPECT_EQ(host, c.host) << c.kind;
    EXPECT_EQ(port, c.port) << c.kind;
  }
  std::string site;
  int port = 0;
  // The site code is read through the same call from IP record 10000; only the host output is
  // checked.
  ASSERT_TRUE(skin.GetServer(skin::kSiteCodeKind, &site, &port));
  EXPECT_EQ(site, "QLNENG");
  // Kind 4 lies past the server kinds, and a null output pointer refuses the call.
  EXPECT_FALSE(skin.GetServer(4, &site, &port));
  EXPECT_FALSE(skin.GetServer(2, nullptr, &port));
  EXPECT_FALSE(skin.GetServer(2, &site, nullptr));

  skin::PackageSkin withoutSite(MakeTable({}), std::string(kPassPhrase), "");
  EXPECT_FALSE(withoutSite.GetServer(skin::kSiteCodeKind, &site, &port));
}

// A damaged record makes the lookup fail instead of dropping to the defaults the previous test
// shows. Kind 2 has a good port but a damaged host, and kind 3 the reverse.
TEST(PackageSkinTest, DamagedResourcesAreRefusedWithoutFallBack) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
  const std::string table = MakeTable({
      {"IP", 2, "sound.example", true}, {"PORT", 2, "9000"},
      {"IP", 3, "rec.example"}, {"PORT", 3, "9000", true},
      {"IP", 10000, "QLN", true},
      {"SHAPE", 4, "800,600,800,600,10,10,0,0", true},
      {"SWF", 0, "<html>main</html>", true},
  });
  skin::PackageSkin skin(table, std::string(kPassPhrase), "");
  std::string host;
  int port = 0;
  EXPECT_FALSE(skin.GetServer(2, &host, &port));
  EXPECT_FALSE(skin.GetServer(3, &host, &port));
  EXPECT_FALSE(skin.GetServer(skin::kSiteCodeKind, &host, &port));
  control::ShapeRecord shape;
  EXPECT_FALSE(skin.GetShape(4, &shape));
  RecordingLoader loader;
  // The damaged movie is refused before anything is written, so the loader is never called and the
  // runtime folder stays empty.
  EXPECT_FALSE(skin.LoadMovie(&loader, 0, nullptr));
  EXPECT_TRUE(loader.paths.empty());
  EXPECT_EQ(EntriesIn(runtime.path()), 0u);

  // Sealed under another pass phrase reads as damaged too.
  const std::string good = MakeTable({{"SHAPE", 4, "800,600,800,600,10,10,0,0"}});
  skin::PackageSkin otherPhrase(good, "another-phrase", "");
  EXPECT_FALSE(otherPhrase.GetShape(4, &shape));
}

// A shape record is eight comma-separated integers, and the fifth and sixth give the corner size.
// With only seven fields, as in record 5, the whole record is refused.
TEST(PackageSkinTest, ShapeRecordsNeedEightFields) {
  const std::string table = MakeTable({
      {"SHAPE", 4, "800,600,800,600,10,10,0,0"},
      {"SHAPE", 5, "800,600,800,600,10,10,0"},
  });
  skin::PackageSkin skin(table, std::string(kPassPhrase), "");
  control::ShapeRecord shape;
  ASSERT_TRUE(skin.GetShape(4, &shape));
  EXPECT_EQ(shape.width, 800);
  EXPECT_EQ(shape.height, 600);
  EXPECT_EQ(shape.cornerWidth, 10);
  EXPECT_EQ(shape.cornerHeight, 10);
  EXPECT_FALSE(skin.GetShape(5, &shape));
  EXPECT_FALSE(skin.GetShape(6, &shape));  // no record at all
}

// XDG_RUNTIME_DIR points at a temporary folder, so the extracted file can be found and checked for
// removal.
TEST(PackageSkinTest, MovieIsExtractedToTheRuntimeFolderAndRemovedRightAfterLoading) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
  const std::string movie = "<html>new song popup</html>";
  const std::string table = MakeTable({{"SWF", 3, movie}});
  skin::PackageSkin skin(table, std::string(kPassPhrase), "");
  RecordingLoader loader;

  ASSERT_TRUE(skin.LoadMovie(&loader, 3, nullptr));
  ASSERT_EQ(loader.paths.size(), 1u);
  EXPECT_EQ(fs::path(loader.paths[0]).parent_path(), fs::path(runtime.path()));
  EXPECT_EQ(fs::path(loader.paths[0]).filename().string().size(), 36u);  // a UUID, no extension
  EXPECT_EQ(loader.contents[0], movie);
  // The folder is empty again once LoadMovie returns, although the loader read the bytes while the
  // file existed.
  EXPECT_EQ(EntriesIn(runtime.path()), 0u);

  // Every load extracts afresh, under a new name.
  ASSERT_TRUE(skin.LoadMovie(&loader, 3, nullptr));
  ASSERT_EQ(loader.paths.size(), 2u);
  EXPECT_NE(loader.paths[0], loader.paths[1]);
  EXPECT_EQ(loader.contents[1], movie);
  EXPECT_EQ(EntriesIn(runtime.path()), 0u);

  // A movie id with no record, one past the table, a negative id and a null loader are all refused
  // without calling the loader, so the path count stays at two.
  EXPECT_FALSE(skin.LoadMovie(&loader, 4, nullptr));  // no such movie in the package
  EXPECT_FALSE(skin.LoadMovie(&loader, 10, nullptr));
  EXPECT_FALSE(skin.LoadMovie(&loader, -1, nullptr));
  EXPECT_FALSE(skin.LoadMovie(nullptr, 3, nullptr));
  EXPECT_EQ(loader.paths.size(), 2u);
}

// With no XDG_RUNTIME_DIR the skin makes its own folder under TMPDIR, open only to its owner (mode
// 0700), and deletes it with its contents when the skin is destroyed.
TEST(PackageSkinTest, WithoutARuntimeFolderMoviesGoToAPrivateFolderRemovedWithTheSkin) {
  TempDir temp;
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmp("TMPDIR", temp.path());
  const std::string table = MakeTable({{"SWF", 0, "<html>main</html>"}});
  RecordingLoader loader;
  {
    skin::PackageSkin skin(table, std::string(kPassPhrase), "");
    ASSERT_TRUE(skin.LoadMovie(&loader, 0, nullptr));
    const fs::path folder = fs::path(loader.paths.at(0)).parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(temp.path()));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(loader.contents.at(0), "<html>main</html>");
  }
  // Leaving the inner scope destroyed the skin, which removed the private folder and left TMPDIR
  // empty.
  EXPECT_EQ(EntriesIn(temp.path()), 0u);
}

TEST(PackageSkinTest, AnExplicitPathIsLoadedWithoutTouchingTheResources) {
  TempDir dir;
  const std::string path = dir.File("mine.html");
  std::ofstream(path) << "<html>mine</html>";
  // The package's own movie 0 is damaged: using it would fail.
  const std::string table = MakeTable({{"SWF", 0, "<html>main</html>", true}});
  skin::PackageSkin skin(table, std::string(kPassPhrase), "");
  RecordingLoader loader;
  // An existing path is handed to the loader as it is, so the damaged movie 0 is never unsealed.
  ASSERT_TRUE(skin.LoadMovie(&loader, 0, path.c_str()));
  EXPECT_EQ(loader.paths, std::vector<std::string>{path});
  // A path that does not exist falls through to the package's movie.
  EXPECT_FALSE(skin.LoadMovie(&loader, 0, dir.File("missing.html").c_str()));
}

// In folder mode a movie is read from a loose file in a subfolder named after the site code, and
// the file name differs by site. QLN uses loading.html and QLNENG uses QLNENG_loading.html; movie
// 1 maps to that loading file.
TEST(PackageSkinTest, FolderModeReadsLooseFilesNamedAfterTheSiteCode) {
  struct Case {
    std::string site;
    std::string relativePath;
  };
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
  for (const Case& c : std::vector<Case>{{"QLN", "QLN/loading.html"}, {"QLNENG", "QLNENG/QLNENG_loading.html"}}) {
    TempDir packageFolder;
    fs::create_directories(fs::path(packageFolder.path()) / c.site);
    const std::string loose = packageFolder.File(c.relativePath);
    std::ofstream(loose) << "<html>loose</html>";
    const std::string table = MakeTable({{"IP", 10000, c.site}, {"SWF", 1, "<html>packaged</html>"}});
    skin::PackageSkin skin(table, std::string(kPassPhrase), packageFolder.path());
    skin.SetFolderMode(true);
    RecordingLoader loader;
    ASSERT_TRUE(skin.LoadMovie(&loader, 1, nullptr)) << c.site;
    EXPECT_EQ(loader.paths, std::vector<std::string>{loose});
    EXPECT_EQ(loader.contents.at(0), "<html>loose</html>");
    // Folder mode does not fall back to the package: movie 2 has no loose file here, so the call
    // fails.
    EXPECT_FALSE(skin.LoadMovie(&loader, 2, nullptr)) << "no loose file for movie 2";

    // With folder mode off, movie 1 comes from the sealed resources again.
    skin.SetFolderMode(false);
    ASSERT_TRUE(skin.LoadMovie(&loader, 1, nullptr));
    EXPECT_EQ(loader.contents.back(), "<html>packaged</html>");
  }
}

}  // namespace

namespace {

// A cut or scrambled table never reads outside its bytes (ASan watches) and
// finds nothing it cannot hand out whole.
TEST(ResourceTableTest, CutOrScrambledTablesStayInBounds) {
  const std::string table = MakeTable({{"IP", 10000, "QLN"}, {"SHAPE", 4, "800,600,800,600,10,10,0,0"}});
  ASSERT_TRUE(skin::ResourceTable(table).IsValid());
  // Every proper prefix of the table is read, from empty up to one byte short, and any record
  // found must lie wholly inside the cut bytes.
  for (size_t length = 0; length < table.size(); ++length) {
    const std::string cut = table.substr(0, length);
    const skin::ResourceTable reader(cut);
    for (const auto& [type, id] : {std::pair{"IP", 10000u}, std::pair{"SHAPE", 4u}}) {
      if (const std::optional<std::string_view> found = reader.Find(type, id)) {
        EXPECT_GE(found->data(), cut.data());
        EXPECT_LE(found->data() + found->size(), cut.data() + cut.size());
      }
    }
  }
  // A fixed-seed linear congruential step makes the scrambles the same on every run. Each round
  // overwrites three of the first 60 bytes with the state's top byte.
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string scrambled = table;
    for (int flips = 0; flips < 3; ++flips) {
      state = state * 1664525u + 1013904223u;
      scrambled[(state >> 8) % 60] = static_cast<char>(state >> 24);  // header and entries
    }
    const skin::ResourceTable reader(scrambled);
    for (const auto& [type, id] : {std::pair{"IP", 10000u}, std::pair{"SHAPE", 4u}}) {
      if (const std::optional<std::string_view> found = reader.Find(type, id)) {
        // Only the end is checked here: a scrambled offset must still not point past the data.
        EXPECT_LE(found->data() + found->size(), scrambled.data() + scrambled.size());
      }
    }
  }
}

}  // namespace
