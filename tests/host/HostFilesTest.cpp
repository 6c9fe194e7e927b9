/*
 * Checks the hand-over file helpers and the pending-update installer on real files in a temporary
 * folder. Each test makes its own TempDir, writes its inputs with WriteText, calls the code under
 * test and checks the bytes it reads back with Bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "host/HandoverFiles.h"
#include "host/PendingUpdates.h"

namespace host {
namespace {

using testing_support::TempDir;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream writes every byte of the string, embedded NULs included, so tests can lay down exact
// UTF-16 content.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(HandoverFilesTest, CommandLineRecordIsUtf16WithByteOrderMark) {
  TempDir dir;
  const std::string path = dir.File(kLastCommandLineFileName);
  ASSERT_TRUE(WriteUtf16File(path, "L:1 곡", ByteOrderMark::kWith));
  // Two mark bytes, then five characters of two bytes each, gives 12 bytes in all.
  EXPECT_EQ(Bytes(path), std::string("\xFF\xFE" "L\0:\0" "1\0 \0\xE1\xAC", 12));
  EXPECT_EQ(ReadUtf16File(path, 100), "L:1 곡");
}

TEST(HandoverFilesTest, ReadsStopAtTheByteLimitAndAtNul) {
  TempDir dir;
  const std::string path = dir.File(kHandoverFileName);
  ASSERT_TRUE(WriteUtf16File(path, std::string(400, 'a'), ByteOrderMark::kWithout));
  // The load limit cuts the 400-character text to 260 characters, while the track limit reads all
  // 400.
  EXPECT_EQ(ReadUtf16File(path, kHandoverLoadBytes), std::string(260, 'a'));
  EXPECT_EQ(ReadUtf16File(path, kHandoverTrackBytes), std::string(400, 'a'));

  WriteText(path, std::string("a\0b\0\0\0c\0", 8));
  // The bytes hold a, b, a NUL unit and c, so reading stops at the NUL and c is never returned.
  EXPECT_EQ(ReadUtf16File(path, kHandoverLoadBytes), "ab");
  EXPECT_EQ(ReadUtf16File(dir.File("missing"), kHandoverLoadBytes), std::nullopt);
}

TEST(HandoverFilesTest, NeverFollowsALinkPlantedInTheTempFolder) {
  TempDir dir;
  const std::string victim = dir.File("victim");
  WriteText(victim, "keep");
  const std::string path = dir.File(kHandoverFileName);
  std::filesystem::create_symlink(victim, path);
  std::string error;
  // Writing through the link fails with a message and leaves the link's target as it was; reading
  // through the link gives nothing.
  EXPECT_FALSE(WriteUtf16File(path, "x", ByteOrderMark::kWithout, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Bytes(victim), "keep");
  EXPECT_EQ(ReadUtf16File(path, kHandoverLoadBytes), std::nullopt);
}

TEST(PendingUpdatesTest, FreshFilesReplaceTheUpdaterTheLauncherAndResourceLibraries) {
  TempDir dir;
  WriteText(dir.File("upgrade.exe"), "old updater");
  WriteText(dir.File("upgrade.tmp"), "new updater");
  WriteText(dir.File("Launcher_exe.exe"), "old launcher");
  WriteText(dir.File("Launcher_exe1.exe"), "new launcher");
  WriteText(dir.File("ResourceDll_kor.so"), "old kor");
  ::chmod(dir.File("ResourceDll_kor.so").c_str(), 0444);
  // The old Korean library was made read-only just above, yet it must still be replaced.
  WriteText(dir.File("ResourceDll_kor.tmp"), "new kor");
  // No old English library exists, yet its .tmp must still become a new .so.
  WriteText(dir.File("ResourceDll_eng.tmp"), "new eng");
  WriteText(dir.File("Other.tmp"), "left alone");

  InstallLauncherUpdate(dir.path());
  const UpdateResult result = InstallPendingUpdates(dir.path());
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(Bytes(dir.File("upgrade.exe")), "new updater");
  EXPECT_EQ(Bytes(dir.File("Launcher_exe.exe")), "new launcher");
  EXPECT_EQ(Bytes(dir.File("ResourceDll_kor.so")), "new kor");
  EXPECT_EQ(Bytes(dir.File("ResourceDll_eng.so")), "new eng");
  for (const char* gone : {"upgrade.tmp", "Launcher_exe1.exe", "ResourceDll_kor.tmp", "ResourceDll_eng.tmp"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.File(gone))) << gone;
  }
  // Only the updater, the launcher copy and ResourceDll_ files are picked up, so an unrelated .tmp
  // stays.
  EXPECT_EQ(Bytes(dir.File("Other.tmp")), "left alone");
}

TEST(PendingUpdatesTest, AFileThatCannotBeReplacedIsNamedWithItsError) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("upgrade.exe/busy"));  // a folder cannot be removed as a file
  WriteText(dir.File("upgrade.tmp"), "new updater");
  const UpdateResult result = InstallPendingUpdates(dir.path());
  // Exactly one error is reported, for the one replacement that failed.
  ASSERT_EQ(result.errors.size(), 1u);
  // The error names the target path followed by " : " and then the reason.
  EXPECT_TRUE(result.errors[0].starts_with(dir.File("upgrade.exe") + " : ")) << result.errors[0];
  EXPECT_EQ(Bytes(dir.File("upgrade.tmp")), "new updater");  // kept for the next start
}

}  // namespace
}  // namespace host
