/*
 * Checks that the package store serves files from the pack's qlnnew folder by names relative to
 * it, keeps its in-memory cache within the given byte budget while every file is read twice, and
 * refuses a name that climbs out with "..".
 */
#include "server/PackageStore.h"

#include <gtest/gtest.h>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

TEST(PackageStoreTest, MemoryCacheStaysWithinItsBudgetAndServesEvictedFilesAgain) {
  testing_support::TempDir dir;
  const std::filesystem::path pack(dir.path());
  for (int i = 0; i < 5; ++i) WriteFile(pack / "qlnnew" / "1" / (std::to_string(i) + ".rbf"), PatternBytes(1000, i));
  server::PackageStore store({pack, pack / "kept", 2500}, nullptr);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5; ++i) {
      auto lookup = store.Get("1/" + std::to_string(i) + ".rbf");
      ASSERT_EQ(lookup.status, server::PackageStore::Status::Found);
      EXPECT_EQ(*lookup.bytes, PatternBytes(1000, i));
      EXPECT_LE(store.CachedBytes(), 2500u);
    }
  }
  // Each file is 1000 bytes, so a 2500-byte budget holds at most two of them: 2 × 1000 = 2000 once
  // the cache is full.
  EXPECT_EQ(store.CachedBytes(), 2000u);
  // The name is refused even though it would lead back to an existing file under qlnnew.
  EXPECT_EQ(store.Get("../qlnnew/1/0.rbf").status, server::PackageStore::Status::NotFound);
}

}  // namespace
}  // namespace server_testing
