/*
 * Checks the two path guards: IsSafeRelativeName by its answers on a table of names, and
 * ResolveFileInside on real folders with symlinks that point inside, outside and above the root.
 */
#include "server/SafePath.h"

#include <gtest/gtest.h>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

TEST(SafePathTest, NameRuleAcceptsPlainRelativeNamesOnly) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Non-ASCII letters and spaces pass; empty names, dot segments, absolute paths, doubled or
  // trailing slashes, backslashes, drive colons and control characters fail.
  const Case cases[] = {
      {"123/456/0123456789abcdef0123456789abcdef.rbf", true},
      {"presong/abcN.rbf", true},
      {"장르01.rbw", true},
      {"song name.rbw", true},
      {"", false},
      {"..", false},
      {"a/../b", false},
      {"a/./b", false},
      {"/etc/passwd", false},
      {"a//b", false},
      {"a/", false},
      {"..\\secret", false},
      {"C:secret", false},
      {"a\nb", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::IsSafeRelativeName(c.name), c.safe) << c.name;
  }
  // The length of 3 keeps the zero byte inside the name.
  EXPECT_FALSE(server::IsSafeRelativeName(std::string_view("a\0b", 3)));
  // A 2000-character name is refused even though each character is plain.
  EXPECT_FALSE(server::IsSafeRelativeName(std::string(2000, 'a')));
}

TEST(SafePathTest, ResolvedFilesStayInsideTheRootThroughSymlinks) {
  testing_support::TempDir dir;
  const std::filesystem::path root = std::filesystem::path(dir.path()) / "root";
  WriteFile(root / "a" / "inside.rbf", "in");
  WriteFile(std::filesystem::path(dir.path()) / "outside.rbf", "out");
  // One link stays inside the root, one leads to a file outside it, and one leads to the root's
  // parent folder.
  std::filesystem::create_symlink(root / "a" / "inside.rbf", root / "alias.rbf");
  std::filesystem::create_symlink(std::filesystem::path(dir.path()) / "outside.rbf", root / "escape.rbf");
  std::filesystem::create_symlink(dir.path(), root / "up");

  EXPECT_TRUE(server::ResolveFileInside(root, "a/inside.rbf"));
  // The link is followed and accepted because its target lies inside the root.
  EXPECT_TRUE(server::ResolveFileInside(root, "alias.rbf"));
  EXPECT_FALSE(server::ResolveFileInside(root, "escape.rbf"));
  // The path leaves the root through a folder link, not a file link.
  EXPECT_FALSE(server::ResolveFileInside(root, "up/outside.rbf"));
  EXPECT_FALSE(server::ResolveFileInside(root, "a"));  // a folder, not a file
  EXPECT_FALSE(server::ResolveFileInside(root, "missing.rbf"));
  // A root that does not exist gives no file at all.
  EXPECT_FALSE(server::ResolveFileInside(root / "nowhere", "a/inside.rbf"));
}

}  // namespace
}  // namespace server_testing
