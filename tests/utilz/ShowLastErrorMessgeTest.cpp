/*
 * Tests that ShowLastErrorMessge copies strerror(errno) into the caller's buffer, cut to fit with
 * a terminator, and leaves the buffer alone when its length is zero or negative or the buffer is
 * null.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "utilz/PebbleUtilz.h"

namespace {

TEST(ShowLastErrorMessge, CopiesTheLastErrorTextCutToTheBuffer) {
  const std::string full = std::strerror(ENOENT);
  ASSERT_GT(full.size(), 5u);

  char buffer[128];
  errno = ENOENT;
  ShowLastErrorMessge(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), full);

  char small[8];
  std::memset(small, 'X', sizeof small);
  errno = ENOENT;
  // With a length of 5, the first four characters are copied and the fifth byte becomes the
  // terminator.
  ShowLastErrorMessge(small, 5);  // 4 characters and the terminator
  EXPECT_EQ(std::string(small), full.substr(0, 4));
  // Index 5 still holds 'X' from the memset, which shows that nothing is written past the given
  // length.
  EXPECT_EQ(small[5], 'X');

  errno = ENOENT;
  // A length of 1 leaves room only for the terminator, so the result is an empty string.
  ShowLastErrorMessge(small, 1);
  EXPECT_EQ(small[0], '\0');
}

TEST(ShowLastErrorMessge, ZeroOrNegativeLengthOrNullBufferTouchesNothing) {
  char buffer[4] = {'a', 'b', 'c', '\0'};
  errno = EACCES;
  ShowLastErrorMessge(buffer, 0);
  ShowLastErrorMessge(buffer, -3);
  EXPECT_STREQ(buffer, "abc");
  ShowLastErrorMessge(nullptr, 10);  // must not crash
}

}  // namespace
