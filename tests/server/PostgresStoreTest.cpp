/*
 * Runs the account tests against one PostgreSQL cluster created once for the suite, with each
 * service's databaseUrl pointed at it, and skips every test when the cluster could not start. One
 * test shows that a second service on the same database sees the first service's session and slot;
 * the other stops the database during a test to check the 503 answer and the recovery afterwards.
 */
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "PostgresCluster.h"

namespace server_testing {
namespace {

// The same conversations as over SQLite, on a PostgreSQL server shared by
// two service instances (as behind a proxy).
class PostgresStoreTest : public AccountTest {
 protected:
  // One cluster serves the whole suite; the tests share its database and what they leave in it.
  static void SetUpTestSuite() { cluster_ = new PostgresCluster(); }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    // Skipping before AccountTest::SetUp means no service is started against a database that is
    // not there.
    if (!cluster_->problem().empty()) GTEST_SKIP() << cluster_->problem();
    AccountTest::SetUp();
  }
  server::ServiceOptions Options() const override {
    auto options = AccountTest::Options();
    options.databaseUrl = cluster_->Url();
    return options;
  }

  static PostgresCluster* cluster_;
};

PostgresCluster* PostgresStoreTest::cluster_ = nullptr;

TEST_F(PostgresStoreTest, TwoServicesShareAccountsSessionsAndSlots) {
  // Accounts of earlier tests in this suite stay in the shared database.
  const int64_t seq = AddAccount("pg_alice", "pw", "2");
  const std::string session = LoggedInSession("pg_alice", "pw");
  // A zero byte in the middle makes the equality fail for any copy that stops at the first NUL.
  const std::string song = PatternBytes(3000, 4) + std::string(1, '\0') + "tail";
  const auto file = std::filesystem::path(root_.path()) / "song.rbw";
  WriteFile(file, song);
  services::GenericHTTPClient client;
  client.AddTextField("SAVE_SLOT", "MODE");
  client.AddTextField(session, "APP_SESSION_ID");
  client.AddTextField("Shared", "SLOT_TITLE");
  client.AddNumberField("SLOT_NUM", 2);
  client.AddTextField("30", "SLOT_PLAYTIME");
  client.AddFileField(file.string(), "data");
  ASSERT_TRUE(client.Post(ServiceUrl("/Gateway.php")));
  EXPECT_EQ(client.Reply(), "1");

  // A second service process on the same database knows the session.
  auto secondOptions = Options();
  // The second service shares the database but gets its own data folder.
  secondOptions.dataFolder = (std::filesystem::path(root_.path()) / "second").string();
  RunningService second(secondOptions);
  // A copy of the context with only the port changed sends the requests to the second service.
  services::ServiceContext other = context_;
  other.messageServer.port = second.port();
  const auto loaded = services::ServiceRequestBytes(
      other, "127.0.0.1/Gateway.php?MODE=LOAD_SLOT&APP_SESSION_ID=" + session + "&SLOT_NUM=2", 10);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, song);
  EXPECT_EQ(services::ServiceRequest(other, "127.0.0.1/Gateway.php?MODE=DELETE_SLOT&APP_SESSION_ID=" + session +
                                                "&SLOT_NUM=2",
                                     10),
            "1");
  // The slot deleted through the second service is gone for the first one too.
  EXPECT_TRUE(service().accounts().ListSlots(seq).empty());
  // A wrong password on the existing session is answered with "0".
  EXPECT_EQ(Gateway("MODE=USER_LOGIN&USER_ID=pg_alice&USER_PASSWD=" + services::Cmd5Capi("bad") +
                    "&APP_SESSION_ID=" + session),
            "0");
}

TEST_F(PostgresStoreTest, ADatabaseThatGoesAwayAnswers503UntilItIsBack) {
  // The restart gives the service a new port, so context_ must follow it.
  RestartCapturingMessages();
  context_.messageServer.port = running_->port();
  AddAccount("pg_bob", "pw");
  const std::string session = LoggedInSession("pg_bob", "pw");
  cluster_->Stop();
  auto client = Client();
  auto res = client.Post("/Gateway.php", "MODE=SLOT_LIST&APP_SESSION_ID=" + session,
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_NE(ServiceMessages().find("error POST /Gateway.php: database unavailable: "), std::string::npos)
      << ServiceMessages();
  // The suite's cluster is shared, so it must run again for later tests; Start also leaves the
  // server ready for the teardown's Stop.
  ASSERT_TRUE(cluster_->Start());
  // The service answers again once the database is back.
  EXPECT_FALSE(Gateway("MODE=SLOT_LIST&APP_SESSION_ID=" + session).empty());
}

}  // namespace
}  // namespace server_testing
