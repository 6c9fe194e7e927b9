/*
 * Opens the test plugin named by RIFFBOX_TEST_PLUGIN and looks up its exports. A C function is
 * found by its plain name, and a C++ function only by its mangled name, with LastError naming the
 * symbol that was not found. Moving the wrapper hands over the open handle. A library that is not
 * there, or a handle that was never opened, leaves error text.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DynamicLibrary, FindsExportsByTheirExactExportedName) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Open(RIFFBOX_TEST_PLUGIN)) << library.LastError();
  auto* answer = library.FindFunction<int()>("riffbox_test_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  // A C++ function is exported under its mangled name only.
  EXPECT_EQ(library.FindExport("TestPluginTwice"), nullptr);
  EXPECT_NE(library.LastError().find("TestPluginTwice"), std::string::npos) << library.LastError();
  // The name follows the Itanium C++ ABI for TestPluginTwice(int): 15 is the length of the name
  // and the trailing i is the int parameter.
  auto* twice = library.FindFunction<int(int)>("_Z15TestPluginTwicei");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);

  DynamicLibrary moved = std::move(library);
  // After the move the source reports closed, so only moved may be used.
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_NE(moved.FindExport("riffbox_test_answer"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryOrClosedHandleGivesAnErrorText) {
  DynamicLibrary library;
  EXPECT_FALSE(library.Open("/nonexistent/libnothing.so"));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_NE(library.LastError().find("libnothing.so"), std::string::npos) << library.LastError();
  // Looking up on a handle that never opened gives null and still sets LastError.
  EXPECT_EQ(library.FindExport("anything"), nullptr);
  EXPECT_FALSE(library.LastError().empty());
}

}  // namespace
}  // namespace platform
