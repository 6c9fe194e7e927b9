/*
 * Tests the reply field parsers, and the lyrics and version-check calls, against a running service
 * whose store and version policy each test sets. OnlineServiceTest restarts the service for every
 * policy and points the context at it. The lyric tests fill the store first, and the version tests
 * collect the notices and host messages that reach the hooks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "platform/IniFile.h"
#include "server/ServiceFixture.h"
#include "services/LyricsService.h"
#include "services/ReplyFields.h"
#include "services/VersionCheck.h"

namespace services {
namespace {

TEST(ReplyFields, SplitKeepsEmptyFieldsAndTheTextAfterTheLastSeparator) {
  // Empty input yields one empty field, and a trailing separator yields a trailing empty field.
  EXPECT_EQ(SplitReply("", '\x07'), std::vector<std::string>{""});
  EXPECT_EQ(SplitReply("a\x07\x07" "b\x07", '\x07'), (std::vector<std::string>{"a", "", "b", ""}));
  // Records end at 0x0E and fields split at 0x07. A third field is ignored, a record with no name
  // is dropped, and so is the empty record after the last separator.
  IdNameList list = ParseIdNameList("1\x07Love\x0E" "2\x07Rain\x07x\x0Ebroken\x0E");
  EXPECT_EQ(list.ids, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(list.names, (std::vector<std::string>{"Love", "Rain"}));
  EXPECT_TRUE(ParseIdNameList("").ids.empty());
}

class OnlineServiceTest : public server_testing::ServiceTest {
 protected:
  // Each call replaces the running service, so a policy applies only to requests made after it.
  void StartWith(const server::VersionPolicy& policy) {
    auto options = Options();
    options.version = policy;
    running_ = std::make_unique<server_testing::RunningService>(options);
    context_.messageServer = {"127.0.0.1", running_->port()};
    context_.totalTimeoutMs = 5000;
  }
  ServiceContext context_;
};

TEST_F(OnlineServiceTest, LyricsComeFromTheLibraryAsListsAndPairs) {
  StartWith({});
  auto& store = running_->service().store();
  store.PutLyricCategory({5, 1, "Love songs", 1});
  // The lyric text holds markup characters and a newline, which must come back unchanged.
  store.PutLyric({77, 5, "First line", "Hello <you> & me\nsecond line", 1});

  IdNameList categories = GetLyricCategories(context_, 1);
  ASSERT_EQ(categories.ids.size(), 1u);
  EXPECT_EQ(categories.ids[0], "5");
  EXPECT_EQ(categories.names[0], "Love songs");
  IdNameList titles = GetLyricTitles(context_, "5", 1);
  ASSERT_EQ(titles.ids, std::vector<std::string>{"77"});
  auto lyric = GetLyric(context_, "77", 1);
  ASSERT_TRUE(lyric);
  EXPECT_EQ(lyric->first, "First line");
  EXPECT_EQ(lyric->second, "Hello <you> & me\nsecond line");

  EXPECT_FALSE(GetLyric(context_, "999", 1));                 // unknown id
  // An id with extra parameters attached yields an empty list rather than the titles of category
  // 5.
  EXPECT_TRUE(GetLyricTitles(context_, "5&cid=1", 1).ids.empty());  // not an id
}

TEST_F(OnlineServiceTest, VersionCheckOutcomes) {
  struct Case {
    const char* what;
    std::optional<std::string> status;
    std::string forced;
    std::string notice;
    bool mayRun;
    int hostMessage;  // 0: none
    uintptr_t wParam;
  } cases[] = {
      {"current build", std::nullopt, "0", "", true, 0, 0},
      {"notice then run", "1", "0", "Maintenance at 3 am", true, 0, 0},
      {"close", "2", "0", "", false, 11024, 0},
      {"forced update", "3", "1", "", false, 11025, 1},
      {"optional update", "7", "0", "", false, 11025, 0},
  };
  // Each case starts a fresh service with its policy and resets it at the end, so no state carries
  // over. A host message goes out only in the cases where the client may not run.
  for (const Case& c : cases) {
    server::VersionPolicy policy;
    policy.statusOverride = c.status;
    policy.forcedOverride = c.forced;
    policy.notice = c.notice;
    StartWith(policy);
    std::vector<std::string> notices;
    std::vector<std::pair<uint32_t, uintptr_t>> posted;
    VersionCheckHooks hooks{[&](const std::string& n) { notices.push_back(n); },
                            [&](uint32_t m, uintptr_t w) { posted.emplace_back(m, w); }};
    EXPECT_EQ(CheckVersion(context_, 0, hooks), c.mayRun) << c.what;
    EXPECT_EQ(notices.size(), c.notice.empty() ? 0u : 1u) << c.what;
    if (c.hostMessage) {
      ASSERT_EQ(posted.size(), 1u) << c.what;
      EXPECT_EQ(posted[0], std::make_pair(static_cast<uint32_t>(c.hostMessage), c.wParam)) << c.what;
    } else {
      EXPECT_TRUE(posted.empty()) << c.what;
    }
    running_.reset();
  }
}

TEST(VersionCheckOffline, ADeadServerAsksForTheUpdaterNotForced) {
  ServiceContext context;
  // Port 1 on loopback has nothing listening, so the check cannot reach the server.
  context.messageServer = {"127.0.0.1", 1};
  context.connectTimeoutMs = 1000;
  std::vector<std::pair<uint32_t, uintptr_t>> posted;
  // A null notice hook is accepted. The failed check posts 11025 with 0, the same as the
  // optional-update case.
  EXPECT_FALSE(CheckVersion(context, 0, {nullptr, [&](uint32_t m, uintptr_t w) { posted.emplace_back(m, w); }}));
  EXPECT_EQ(posted, (std::vector<std::pair<uint32_t, uintptr_t>>{{11025, 0}}));
}

TEST(SwapUpdater, ReplacesTheUpdaterOnlyWhenANewOneWasDelivered) {
  testing_support::TempDir dir;
  server_testing::WriteFile(dir.File("upgrade.exe"), "old");
  // Without a delivered upgrade1.exe, nothing changes and the call reports false.
  EXPECT_FALSE(SwapUpdater(dir.path()));
  EXPECT_EQ(*platform::ReadFileBytes(dir.File("upgrade.exe")), "old");
  server_testing::WriteFile(dir.File("upgrade1.exe"), "new");
  // Once one exists, it replaces upgrade.exe and is removed.
  EXPECT_TRUE(SwapUpdater(dir.path()));
  EXPECT_EQ(*platform::ReadFileBytes(dir.File("upgrade.exe")), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("upgrade1.exe")));
}

}  // namespace
}  // namespace services
