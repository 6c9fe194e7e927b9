/*
 * Tests the recording routes. A user with a program session asks getpass.qln for a one-time pass,
 * proves it as the MD5 of pass@word and posts takes to save_rec_file.qln; the takes are then
 * served under /recfiles and counted in the quota answers. The last test checks the name helpers
 * SafeFileName and TakePath on their own.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "platform/Crypto.h"
#include "server/ListText.h"
#include "server/RecordRoutes.h"
#include "server/SafePath.h"

namespace server_testing {
namespace {

class RecordRoutesTest : public AccountTest {
 protected:
  // Every test starts with alice logged in, since the pass and quota routes answer only users with
  // a program session.
  void SetUp() override {
    AccountTest::SetUp();
    seq_ = AddAccount("alice", "pw");
    LoggedInSession("alice", "pw");
    user_ = std::to_string(seq_);
  }

  std::string Pass() { return Request("getpass.qln?user_seq=" + user_ + "&language=0"); }

  // Uploads the takes as the save dialog does; "(failed)" when the post failed.
  std::string Upload(const std::string& passValue, const std::vector<std::pair<std::string, std::string>>& takes,
                     int slot = 3) {
    services::GenericHTTPClient client;
    client.AddTextField(user_, "user_seq");
    client.AddNumberField("slotnumber", slot);
    client.AddTextField(passValue, "passvalue");
    for (size_t i = 0; i < takes.size(); ++i) {
      const auto path = std::filesystem::path(root_.path()) / "takes" / takes[i].first;
      WriteFile(path, takes[i].second);
      client.AddFileField(path.string(), "recfile" + std::to_string(i));
    }
    if (!client.Post(ServiceUrl("/save_rec_file.qln"))) return "(failed)";
    return client.Reply();
  }

  // The proof is the MD5 hex of the pass, "@" and the word; the default word is the one the server
  // accepts.
  std::string Proof(const std::string& pass, const std::string& word = "riffbox") {
    return platform::Md5Hex(pass + "@" + word);
  }

  std::string TakeUrl(const std::string& name) {
    // For seq 1234567 this gives /recfiles/234/567/<name>, the same folders TakePath builds.
    return "/recfiles/" + std::to_string((seq_ / 1000) % 1000) + "/" + std::to_string(seq_ % 1000) + "/" + name;
  }

  int64_t seq_ = 0;
  std::string user_;
};

TEST_F(RecordRoutesTest, TakesUploadWithTheOneTimePassAndAreServedBack) {
  EXPECT_EQ(Request("isavail_quota.qln?user_seq=" + user_ + "&quata=2&language=0"), "1");
  // Take names start with the user number and the slot number 3 that Upload uses by default.
  const std::string take0 = user_ + "_3_{0A1B2C3D-1111-2222-3333-444455556666}.mp3";
  const std::string take1 = user_ + "_3_{0A1B2C3D-1111-2222-3333-777755556666}.mp3";
  const std::string bytes0 = PatternBytes(1500, 1);
  const std::string pass = Pass();
  ASSERT_EQ(pass.size(), 16u);
  EXPECT_EQ(Upload(Proof(pass), {{take0, bytes0}, {take1, PatternBytes(600, 2)}}), "1");

  auto client = Client();
  auto res = client.Get(TakeUrl(take0).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, bytes0);
  // The first field is 3 after 2100 bytes of takes and 1 after 100 bytes; the second stays 100 ×
  // 1024.
  EXPECT_EQ(Request("/get_user_quota.qln?user_seq=" + user_),
            std::string("3") + server::kFieldSeparator + std::to_string(100 * 1024));

  // The pass is spent; a new one with the wrong word is refused too.
  EXPECT_EQ(Upload(Proof(pass), {{take0, bytes0}}), "0");
  EXPECT_EQ(Upload(Proof(Pass(), "other"), {{take0, bytes0}}), "0");
  // Saving the slot again replaces its takes.
  EXPECT_EQ(Upload(Proof(Pass()), {{take1, PatternBytes(100, 3)}}), "1");
  EXPECT_EQ(client.Get(TakeUrl(take0).c_str())->status, 404);
  EXPECT_EQ(Request("/get_user_quota.qln?user_seq=" + user_),
            std::string("1") + server::kFieldSeparator + std::to_string(100 * 1024));
}

TEST_F(RecordRoutesTest, NamesQuotaAndStrangersAreRefused) {
  const int64_t other = AddAccount("bob", "pw");
  const std::string foreign = std::to_string(other) + "_1_x.mp3";
  // The name must be one of the user's own takes.
  for (const std::string& name : {foreign, std::string("plain.mp3")}) {
    EXPECT_EQ(Upload(Proof(Pass()), {{name, "data"}}), "0") << name;
  }
  // An upload with no takes is refused as well.
  EXPECT_EQ(Upload(Proof(Pass()), {}), "0");
  // 101 × 1024 is over the 100 × 1024 limit shown by get_user_quota, so it is refused.
  EXPECT_EQ(Request("isavail_quota.qln?user_seq=" + user_ + "&quata=" + std::to_string(101 * 1024) + "&language=0"),
            "0");
  // bob has no program session: nothing is answered for him.
  const std::string bob = std::to_string(other);
  // Without a session, getpass and get_user_quota answer with an empty body, while isavail_quota
  // answers "0".
  EXPECT_EQ(Request("getpass.qln?user_seq=" + bob + "&language=0"), "");
  EXPECT_EQ(Request("isavail_quota.qln?user_seq=" + bob + "&quata=1&language=0"), "0");
  EXPECT_EQ(Request("/get_user_quota.qln?user_seq=" + bob), "");
}

TEST(SafeFileName, ReducesClientPathsToAPlainName) {
  // Both slash kinds cut the path to its last part, leading dots go, each unsafe character becomes
  // one underscore, and ".." or a trailing slash leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Users\\me\\12_3_{AB-CD}.mp3", "12_3_{AB-CD}.mp3"},
      {"/home/me/../../etc/passwd", "passwd"},
      {"..\\..\\12_1_x.mp3", "12_1_x.mp3"},
      {"...hidden", "hidden"},
      {"a b;c|d\x01.mp3", "a_b_c_d_.mp3"},
      {"..", ""},
      {"dir/", ""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(server::SafeFileName(given), expected) << given;
  // Long names are cut to 120 characters.
  EXPECT_EQ(server::SafeFileName(std::string(300, 'a')).size(), 120u);
  // A take must start with the user number and an underscore; its folders are (seq / 1000) % 1000
  // and seq % 1000, so 1234567 gives 234/567.
  EXPECT_EQ(server::RecordRoutes::TakePath(1234567, "1234567_3_x.mp3"), "234/567/1234567_3_x.mp3");
  // 123456 is a prefix of the number but not the number itself, so the name is refused.
  EXPECT_EQ(server::RecordRoutes::TakePath(1234567, "123456_3_x.mp3"), "");
  // Nothing after the user prefix is refused too.
  EXPECT_EQ(server::RecordRoutes::TakePath(12, "12_"), "");
}

}  // namespace
}  // namespace server_testing
