/*
 * Checks server::ParseServiceOptions, which turns an argument list into a result holding ok, an
 * error text, the parsed options and, for the account commands, an optional gradeChange. One test
 * reads each serving flag back from the options. One covers the new-account grade and the grant
 * and revoke commands, which need only a data folder or a database. One feeds a table of malformed
 * command lines that must each fail with a non-empty error.
 */
#include "server/ServiceOptions.h"

#include <gtest/gtest.h>

namespace server_testing {
namespace {

TEST(ServiceOptionsTest, ParsesTheCommandLine) {
  const auto parsed = server::ParseServiceOptions({"--content", "/p", "--data", "/d", "--port", "0", "--bind",
                                                   "0.0.0.0", "--log-level", "debug", "--version-status", "2",
                                                   "--version-notice", "bye", "--max-body", "4096"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.contentFolder, "/p");
  EXPECT_EQ(parsed.options.dataFolder, "/d");
  EXPECT_EQ(parsed.options.port, 0);
  EXPECT_EQ(parsed.options.bindAddress, "0.0.0.0");
  EXPECT_EQ(parsed.options.logLevel, server::LogLevel::Debug);
  EXPECT_EQ(parsed.options.maxBodyBytes, 4096u);
  // The version reply joins the status, a 0 and the notice with \x07. The literal is split after
  // each \x07 because a following hex digit such as 0 or b would otherwise be read as part of the
  // escape.
  EXPECT_EQ(parsed.options.version.Reply("201504210"), "2\x07" "0\x07" "bye");
}

TEST(ServiceOptionsTest, AccountGradeOptions) {
  const auto serving = server::ParseServiceOptions({"--content", "/p", "--data", "/d", "--new-account-grade", "2"});
  ASSERT_TRUE(serving.ok) << serving.error;
  EXPECT_EQ(serving.options.accounts.newAccountGrade, "2");
  EXPECT_FALSE(serving.gradeChange);
  // Without the flag, a new account gets grade "1".
  EXPECT_EQ(server::ParseServiceOptions({"--content", "/p", "--data", "/d"}).options.accounts.newAccountGrade, "1");

  // Changing one account needs no content pack.
  const auto grant = server::ParseServiceOptions({"--data", "/d", "--grant-local-files", "alice"});
  ASSERT_TRUE(grant.ok) << grant.error;
  ASSERT_TRUE(grant.gradeChange);
  EXPECT_EQ(grant.gradeChange->userId, "alice");
  EXPECT_EQ(grant.gradeChange->grade, "2");
  // A database URL given with --db instead of --data is also enough for an account command.
  const auto revoke = server::ParseServiceOptions({"--revoke-local-files", "bob", "--db", "postgresql://h/db"});
  ASSERT_TRUE(revoke.ok) << revoke.error;
  EXPECT_EQ(revoke.gradeChange->grade, "1");
}

TEST(ServiceOptionsTest, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {"--data", "/d"},
      {"--content", "/p"},
      {"--content", "/p", "--data", "/d", "--port", "70000"},
      {"--content", "/p", "--data", "/d", "--port", "8o"},
      {"--content", "/p", "--data", "/d", "--log-level", "loud"},
      {"--content", "/p", "--data", "/d", "--version-forced", "yes"},
      {"--content", "/p", "--data", "/d", "--frobnicate", "1"},
      {"--content", "/p", "--data"},
      {"--content", "/p", "--data", "/d", "--new-account-grade", "3"},
      {"--grant-local-files", "alice"},
      {"--data", "/d", "--grant-local-files", "alice", "--revoke-local-files", "bob"},
  };
  for (const auto& arguments : bad) {
    const auto parsed = server::ParseServiceOptions(arguments);
    // The last argument is streamed into the message so a failing case can be told apart.
    EXPECT_FALSE(parsed.ok) << arguments.back();
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
}  // namespace server_testing
