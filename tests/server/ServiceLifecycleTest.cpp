#include <gtest/gtest.h>

#include "ServiceFixture.h"

namespace server_testing {
namespace {

// A service stopped before its thread got to listen must still end (the
// HTTP library ignores a stop that comes before listening).
TEST_F(ServiceTest, StoppingRightAfterStartNeverHangs) {
  for (int i = 0; i < 50; ++i) {
    Start();
    running_.reset();
  }
  Start();
  auto client = Client();
  auto result = client.Get((std::string("/qlnnew/") + kPackage).c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
}

}  // namespace
}  // namespace server_testing
