/*
 * Checks how the work-folder cleanup and startup housekeeping treat files on disk. The tests use
 * sparse files whose access times are set by hand, so file ages are exact. CleanWorkFolder is
 * given the folder, a fixed current time and a free-space figure. Each test therefore controls
 * both the age rule and the space rule without touching the real clock or disk. Results are
 * checked through the returned counts and by looking at which files remain.
 */
#include "settings/Housekeeping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "TempDir.h"
#include "platform/Folders.h"

namespace settings {
namespace {

// One mebibyte, 1048576 bytes, used to build file sizes and free-space figures.
constexpr uint64_t kMiB = 1024 * 1024;

// Builds a UTC time with timegm so file ages do not shift with the machine's time zone; the hour
// defaults to noon, which keeps whole-day differences exact.
std::time_t Utc(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return timegm(&t);
}

// A sparse file of `size` bytes last accessed at `accessed`.
void MakeFile(const std::string& path, uint64_t size, std::time_t accessed) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate extends the empty file to the wanted size without writing data, so large sizes cost
  // no disk space.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
  // Access and modification time are both set to the same second, so the age the cleanup reads is
  // the same whichever of the two it uses.
  const timespec times[2] = {{accessed, 0}, {accessed, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(Housekeeping, OldWorkFilesGoByMonthAndSevenDays) {
  testing_support::TempDir dir;
  const std::time_t now = Utc(2026, 12, 20);
  MakeFile(dir.File("last_month"), 10, Utc(2026, 11, 30));
  MakeFile(dir.File("last_year"), 10, Utc(2025, 12, 20));
  // Exactly seven days before now, to the second; the expectations below show this file is deleted
  // while the six-day one stays.
  MakeFile(dir.File("seven_days"), 10, Utc(2026, 12, 13));
  MakeFile(dir.File("six_days"), 10, Utc(2026, 12, 14));
  MakeFile(dir.File("today"), 10, Utc(2026, 12, 20, 1));
  ASSERT_TRUE(platform::CreateFolderPath(dir.File("subfolder")));

  const WorkFolderCleanup result = CleanWorkFolder(dir.path(), now, 1000 * kMiB);
  EXPECT_EQ(result.deletedOld, 3);
  EXPECT_EQ(result.deletedForSpace, 0);
  // Only six_days and today survive, at 10 bytes each, so 20 bytes are kept; the subfolder is
  // neither counted nor removed.
  EXPECT_EQ(result.keptBytes, 20u);
  for (const char* gone : {"last_month", "last_year", "seven_days"}) EXPECT_FALSE(platform::FileExists(dir.File(gone)));
  for (const char* kept : {"six_days", "today"}) EXPECT_TRUE(platform::FileExists(dir.File(kept)));
  EXPECT_TRUE(platform::FolderExists(dir.File("subfolder")));
}

TEST(Housekeeping, KeptFilesBeyondATenthOfTheFreeSpaceAreTrimmedOldestFirst) {
  testing_support::TempDir dir;
  const std::time_t now = Utc(2026, 12, 20);
  // 30 MiB kept; 200 MiB free -> a tenth is 20 MiB: at least 10 MiB must go.
  const std::vector<std::pair<std::string, uint64_t>> files = {
      {"a", 4 * kMiB}, {"b", 4 * kMiB}, {"c", 4 * kMiB}, {"d", 8 * kMiB}, {"e", 10 * kMiB}};
  // Access days run one per file from the 15th to the 19th, so a is oldest and every file is under
  // seven days old and passes the age rule.
  for (size_t i = 0; i < files.size(); ++i)
    MakeFile(dir.File(files[i].first), files[i].second, Utc(2026, 12, 15 + static_cast<int>(i)));

  const WorkFolderCleanup result = CleanWorkFolder(dir.path(), now, 200 * kMiB);
  // keptBytes still reports all 30 MiB, the total before space trimming. Trimming oldest first
  // removes a (4 MiB), then b (8), then c (12), the first total to reach 10 MiB, so three files go
  // and d and e stay.
  EXPECT_EQ(result.keptBytes, 30 * kMiB);
  EXPECT_EQ(result.deletedForSpace, 3);
  for (const char* gone : {"a", "b", "c"}) EXPECT_FALSE(platform::FileExists(dir.File(gone)));
  for (const char* kept : {"d", "e"}) EXPECT_TRUE(platform::FileExists(dir.File(kept)));
}

TEST(Housekeeping, KeptFilesWithinATenthAllSurvive) {
  testing_support::TempDir dir;
  MakeFile(dir.File("a"), 10 * kMiB, Utc(2026, 12, 19));
  MakeFile(dir.File("b"), 10 * kMiB, Utc(2026, 12, 18));
  const WorkFolderCleanup result = CleanWorkFolder(dir.path(), Utc(2026, 12, 20), 200 * kMiB);
  // 20 MiB kept against a tenth of 200 MiB free, also 20 MiB: a total equal to the limit triggers
  // no trimming.
  EXPECT_EQ(result.deletedOld + result.deletedForSpace, 0);
  EXPECT_TRUE(platform::FileExists(dir.File("a")));
  EXPECT_TRUE(platform::FileExists(dir.File("b")));
}

TEST(Housekeeping, StartupCreatesTheWorkRecordAndCacheFolders) {
  testing_support::TempDir dir;
  // The four folders are module, documents, home and cache, in that order; the RiffBox subfolders
  // are made beneath documents and cache.
  SettingsStore store({dir.File("module"), dir.File("docs"), dir.File("home"), dir.File("cache")});
  RunStartupHousekeeping(store);
  EXPECT_TRUE(platform::FolderExists(store.WorkFolder()));
  EXPECT_TRUE(platform::FolderExists(dir.File("docs/RiffBox/record")));
  EXPECT_TRUE(platform::FolderExists(store.CacheFolder()));
  EXPECT_EQ(store.CacheFolder(), dir.File("cache/RiffBox/wave/temp"));
}

}  // namespace
}  // namespace settings
