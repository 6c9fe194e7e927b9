/*
 * Checks that CreateGUID fills a caller buffer with a 36-character lowercase hyphenated id and its
 * terminator, writes nothing further, gives 100 distinct ids in a row, and returns false for null.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "utilz/PebbleUtilz.h"

namespace {

TEST(CreateGUID, WritesDistinctLowerCaseIdsWithHyphens) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    char buffer[kPebbleGuidBufferLength + 4];
    // Prefilling with 'X' shows any stray write past index 36.
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    ASSERT_TRUE(CreateGUID(buffer));
    EXPECT_EQ(buffer[36], '\0');
    EXPECT_EQ(buffer[37], 'X');  // nothing written past the 37 chars
    const std::string id = buffer;
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(CreateGUID, RefusesANullBuffer) { EXPECT_FALSE(CreateGUID(nullptr)); }

}  // namespace
