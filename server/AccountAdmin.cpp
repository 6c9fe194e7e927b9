/*
 * Chooses the account database from the options and applies an operator's grade change to it
 * through AccountStore, reporting the outcome as one line of text.
 */
#include "server/AccountAdmin.h"

#include <filesystem>

#include "server/AccountStore.h"
#include "server/PostgresConnection.h"
#include "server/SqliteConnection.h"

namespace server {

namespace {

std::string SqlitePath(const ServiceOptions& options) {
  return (std::filesystem::path(options.dataFolder) / "service.db").string();
}

}  // namespace

std::unique_ptr<SqlConnection> OpenAccountDatabase(const ServiceOptions& options) {
  if (!options.databaseUrl.empty()) {
    // The number of connections follows options.threads; ApplyGradeChange passes a copy set to 1.
    return std::make_unique<PostgresConnection>(options.databaseUrl, static_cast<size_t>(options.threads));
  }
  return std::make_unique<SqliteConnection>(SqlitePath(options));
}

bool ApplyGradeChange(const ServiceOptions& options, const GradeChange& change, std::string& message) {
  // A mistyped data folder must not leave an empty storage behind.
  if (options.databaseUrl.empty() && !std::filesystem::is_regular_file(SqlitePath(options))) {
    message = "no accounts in " + options.dataFolder + " (" + SqlitePath(options) + " does not exist)";
    return false;
  }
  try {
    ServiceOptions oneConnection = options;
    // One change needs only one connection.
    oneConnection.threads = 1;
    AccountStore accounts(OpenAccountDatabase(oneConnection));
    if (!accounts.SetGrade(change.userId, change.grade)) {
      message = "there is no account \"" + change.userId + "\"";
      return false;
    }
  } catch (const DatabaseError& e) {
    message = std::string("the accounts storage cannot be changed: ") + e.what();
    return false;
  }
  // Any grade other than "2" is reported as losing access to local song files.
  message = change.grade == "2" ? "\"" + change.userId + "\" may now save and load songs as local files"
                                : "\"" + change.userId + "\" may no longer save and load songs as local files";
  return true;
}

}  // namespace server
