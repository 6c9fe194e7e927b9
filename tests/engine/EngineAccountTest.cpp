/*
 * Exercises the engine's account handling: login results and what is remembered of the account, a
 * presence server ending the session, and a save refused for an untitled song. The fixture starts
 * a ScriptedGateway and gives the rig settings whose database address and port point at it, so
 * each gateway_.Reply sets the answer to the next login. Secrets go to MemorySecrets, whose map
 * the tests read directly. Pushes to the interface are read back from rig_.pusher by function
 * name.
 */
#include "engine/EngineAccount.h"

#include <gtest/gtest.h>

#include <map>

#include "EngineTestSupport.h"
#include "engine/CEngineMain.h"
#include "services/PresencePeer.h"
#include "services/ScriptedGateway.h"
#include "services/ServiceRequest.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;

// Store replaces the whole map with the one pair, so at most one account's secret is held. Lookup
// gives nullopt for any other account.
struct MemorySecrets : services::SecretStore {
  std::map<std::string, std::string> items;
  bool Store(const std::string& account, const std::string& secret) override {
    items = {{account, secret}};
    return true;
  }
  std::optional<std::string> Lookup(const std::string& account) override {
    auto it = items.find(account);
    return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void Clear() override { items.clear(); }
};

// std::get throws std::bad_variant_access if the argument does not hold a string.
std::string Text(const FlashArg& arg) { return std::get<std::string>(arg); }

class EngineAccountTest : public ::testing::Test {
 protected:
  // gateway_ is declared before rig_, so it is constructed first and its port is known when this
  // settings text is built.
  EngineAccountTest()
      : rig_("SoundOutput=nosound\r\nRIFFBOX_DB_URL=127.0.0.1\r\nRIFFBOX_PORT=" + std::to_string(gateway_.port()) +
             "\r\n") {
    rig_.secrets = &secrets_;
  }
  testing_support::ScriptedGateway gateway_;
  MemorySecrets secrets_;
  EngineRig rig_;
};

TEST_F(EngineAccountTest, LoginRemembersTheAccountAsAsked) {
  auto engine = rig_.MakeEngine(false);
  EngineAccount& account = engine->Account();
  gateway_.Reply("Eve Park,7,2,901");

  // From these calls: with both flags set the password is remembered; with only the first, the
  // user id is kept but the password and the secret store are emptied; with neither, nothing is
  // found. userSeq comes from the reply's last field, the display name from its first.
  EXPECT_EQ(account.DoLogin("eve", "pw1", true, true), services::LoginResult::LoggedIn);
  auto info = rig_.pusher.Named("Flash_SetLoginInfo");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(Text(info[0].arguments[0]), "eve");
  EXPECT_EQ(Text(info[0].arguments[1]), "Eve Park");
  EXPECT_EQ(account.LoadSavedAccount().password, "pw1");
  EXPECT_EQ(account.Session().userSeq, "901");

  EXPECT_EQ(account.DoLogin("eve", "pw1", true, false), services::LoginResult::LoggedIn);
  EXPECT_EQ(account.LoadSavedAccount().userId, "eve");
  EXPECT_EQ(account.LoadSavedAccount().password, "");
  EXPECT_TRUE(secrets_.items.empty());

  // A refused login leaves the remembered account alone.
  gateway_.Reply("");
  // An empty reply means Refused.
  EXPECT_EQ(account.DoLogin("mallory", "x", false, false), services::LoginResult::Refused);
  EXPECT_EQ(account.LoadSavedAccount().userId, "eve");

  gateway_.Reply("Eve Park,7,2,901");
  EXPECT_EQ(account.DoLogin("eve", "pw1", false, false), services::LoginResult::LoggedIn);
  EXPECT_FALSE(account.LoadSavedAccount().found);

  account.Logins().Logout();
  info = rig_.pusher.Named("Flash_SetLoginInfo");
  EXPECT_EQ(Text(info.back().arguments[0]), " ");  // empty texts travel as one space
  EXPECT_EQ(Text(info.back().arguments[1]), " ");
}

TEST_F(EngineAccountTest, PresenceLogOutEndsTheSession) {
  testing_support::PresencePeer peer;
  auto engine = rig_.MakeEngine();
  EngineAccount& account = engine->Account();
  account.SetServer(services::ServerKind::Presence, {"127.0.0.1", peer.port()});
  gateway_.Reply("Eve Park,7,2,901");
  ASSERT_EQ(account.DoLogin("eve", "pw1", false, false), services::LoginResult::LoggedIn);
  // The peer must receive the presence login for eve with the Cmd5Capi of the password, within
  // five seconds.
  const std::string login = services::EncodePresenceLogin("eve", services::Cmd5Capi("pw1"));
  ASSERT_TRUE(peer.WaitFor(1, login.size(), 5s));
  EXPECT_NE(peer.Received(0).find(login), std::string::npos);

  // An h packet with an empty body from the peer logs out; the loop runs until the session's user
  // id is empty.
  peer.Send(services::EncodePresencePacket('h', ""));
  EXPECT_TRUE(rig_.loop.RunUntil([&] { return account.Session().userId.empty(); }, 5s));
  EXPECT_EQ(Text(rig_.pusher.Named("Flash_SetLoginInfo").back().arguments[0]), " ");
}

TEST_F(EngineAccountTest, ASongWithoutATitleIsNotSaved) {
  auto engine = rig_.MakeEngine(false);
  engine->Song().header.title.clear();
  std::unique_ptr<services::SlotSaveJob> job;
  // With no title, SaveSlot refuses before any job is made and shows one error.
  EXPECT_EQ(engine->Account().SaveSlot(1, job, [](uint32_t, uintptr_t, intptr_t) {}), SlotSaveStart::Refused);
  EXPECT_FALSE(job);
  ASSERT_EQ(rig_.presenter.shown.size(), 1u);
  EXPECT_EQ(rig_.presenter.shown[0].first, settings::MessageType::Error);
}

}  // namespace
}  // namespace engine::testing
