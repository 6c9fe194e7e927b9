/*
 * Turns the service's argument list into ParsedOptions and supplies the usage text. Arguments are
 * read left to right as key/value pairs; each is checked and stored into ServiceOptions or into a
 * pending account grade change, and the first bad pair stops parsing with its message. After the
 * loop, a help request succeeds at once, a grade change needs only a data folder or a database
 * URL, and serving needs both the content and data folders.
 */
#include "server/ServiceOptions.h"

#include "platform/Text.h"

namespace server {

namespace {

// Replaces the struct's -1 (no presence server) for command-line runs; --presence-port off sets -1
// again.
constexpr int kDefaultPresencePort = 24220;

// Accepts only text that platform::ParseDecimal reads and that lies in low..high inclusive; on
// failure out is left untouched, so callers must check the result before using it.
bool ParseCount(const std::string& text, long long low, long long high, long long& out) {
  const auto value = platform::ParseDecimal(text);
  if (!value || *value < low || *value > high) return false;
  out = *value;
  return true;
}

}  // namespace

std::string ServiceUsage() {
  return "usage: riffbox-service --content PACK_DIR --data DATA_DIR [--bind ADDRESS] [--port N]\n"
         "         [--log-level error|warn|info|debug] [--access-log FILE|-] [--max-body BYTES]\n"
         "         [--threads N] [--memory-cache MB] [--render-jobs N] [--current-build BUILD]\n"
         "         [--version-status STATUS] [--version-forced 0|1] [--version-notice TEXT]\n"
         "         [--db postgresql://...] [--presence-port N] [--session-idle SECONDS]\n"
         "         [--record-word WORD] [--slot-max-bytes BYTES] [--take-quota-mb MB]\n"
         "         [--password-hash interactive|minimum] [--presence-notice TEXT]\n"
         "         [--new-account-grade 1|2]\n"
         "       riffbox-service --data DATA_DIR [--db postgresql://...] --grant-local-files USER\n"
         "       riffbox-service --data DATA_DIR [--db postgresql://...] --revoke-local-files USER\n"
         "Serves the content pack and the message gateway over HTTP; --port 0 picks a free port.\n"
         "Packages listed in the pack's manifest.tsv but not rendered yet are rendered on first request.\n"
         "--new-account-grade 2 lets every account made on the sign-up page save and load songs as\n"
         "local files; --grant-local-files and --revoke-local-files change one existing account and end.\n";
}

ParsedOptions ParseServiceOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  ServiceOptions& o = parsed.options;
  // ServiceOptions defaults presencePort to -1 for embedded use, so the command line sets its own
  // default before any --presence-port can override it.
  o.presencePort = kDefaultPresencePort;
  // Records the message and returns a copy of everything parsed so far with ok false; every caller
  // returns it at once, so the first error wins.
  auto fail = [&](const std::string& message) {
    parsed.ok = false;
    parsed.error = message;
    return parsed;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& key = arguments[i];
    // Help is the only flag without a value, and it does not end the loop, so errors in later
    // pairs still fail.
    if (key == "--help" || key == "-h") {
      parsed.helpRequested = true;
      continue;
    }
    // Every other key takes the next argument, and this is checked before the key is matched: a
    // lone trailing "--bogus" reports a missing value, not an unknown option.
    if (i + 1 >= arguments.size()) return fail("missing value after " + key);
    const std::string& value = arguments[++i];
    long long number = 0;
    if (key == "--content") {
      o.contentFolder = value;
    } else if (key == "--data") {
      o.dataFolder = value;
    } else if (key == "--bind") {
      o.bindAddress = value;
    } else if (key == "--port") {
      if (!ParseCount(value, 0, 65535, number)) return fail("--port takes 0..65535");
      o.port = static_cast<int>(number);
    } else if (key == "--log-level") {
      const auto level = ParseLogLevel(value);
      if (!level) return fail("--log-level takes error, warn, info or debug");
      o.logLevel = *level;
    } else if (key == "--access-log") {
      o.accessLog = value;
    } else if (key == "--max-body") {
      if (!ParseCount(value, 1, 1LL << 32, number)) return fail("--max-body takes a byte count");
      o.maxBodyBytes = static_cast<size_t>(number);
    } else if (key == "--threads") {
      if (!ParseCount(value, 1, 1024, number)) return fail("--threads takes 1..1024");
      o.threads = static_cast<int>(number);
    } else if (key == "--memory-cache") {
      if (!ParseCount(value, 0, 1 << 20, number)) return fail("--memory-cache takes megabytes");
      // The count is megabytes: 256 becomes 256 << 20 = 268435456 bytes.
      o.memoryCacheBytes = static_cast<size_t>(number) << 20;
    } else if (key == "--render-jobs") {
      if (!ParseCount(value, 1, 1024, number)) return fail("--render-jobs takes 1..1024");
      o.renderJobs = static_cast<int>(number);
    } else if (key == "--current-build") {
      o.version.currentBuild = value;
    } else if (key == "--version-status") {
      if (!platform::IsDecimalDigits(value)) return fail("--version-status takes a number");
      o.version.statusOverride = value;
    } else if (key == "--version-forced") {
      if (value != "0" && value != "1") return fail("--version-forced takes 0 or 1");
      o.version.forcedOverride = value;
      o.version.outdatedForced = value;
    } else if (key == "--version-notice") {
      o.version.notice = value;
    } else if (key == "--db") {
      // Only these two scheme prefixes are accepted; the rest of the URL is not checked here.
      if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
        return fail("--db takes a postgresql:// URL (SQLite in the data folder is the default)");
      }
      o.databaseUrl = value;
    } else if (key == "--presence-port") {
      if (value == "off") {
        o.presencePort = -1;
      } else {
        if (!ParseCount(value, 0, 65535, number)) return fail("--presence-port takes 0..65535 or off");
        o.presencePort = static_cast<int>(number);
      }
    } else if (key == "--presence-notice") {
      o.presenceNotice = value;
    } else if (key == "--session-idle") {
      // The range is 60 seconds to 365 days (31536000 seconds).
      if (!ParseCount(value, 60, 365LL * 24 * 3600, number)) return fail("--session-idle takes seconds (>= 60)");
      o.accounts.sessionIdleSeconds = number;
    } else if (key == "--record-word") {
      // Empty words and anything outside ASCII lower-case letters and digits are refused, so
      // "Pass1" fails.
      if (value.empty() || value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
        return fail("--record-word takes lower-case letters and digits");
      }
      o.accounts.recordPassWord = value;
    } else if (key == "--slot-max-bytes") {
      if (!ParseCount(value, 1024, 1LL << 30, number)) return fail("--slot-max-bytes takes a byte count");
      o.accounts.slotMaxBytes = static_cast<size_t>(number);
    } else if (key == "--take-quota-mb") {
      if (!ParseCount(value, 1, 1 << 20, number)) return fail("--take-quota-mb takes megabytes");
      // number is still long long here, so the largest value, 1 << 20 MB, gives 1 << 40 bytes
      // without overflow.
      o.accounts.takeQuotaBytes = number << 20;
    } else if (key == "--new-account-grade") {
      if (value != "1" && value != "2") return fail("--new-account-grade takes 1 or 2");
      o.accounts.newAccountGrade = value;
    } else if (key == "--grant-local-files" || key == "--revoke-local-files") {
      // A second --grant-local-files or --revoke-local-files is refused, even when it names the
      // same user.
      if (parsed.gradeChange) return fail("one account change at a time");
      if (value.empty()) return fail(key + " takes a user id");
      // Grant maps to grade "2" (local files allowed) and revoke to "1".
      parsed.gradeChange = GradeChange{value, key == "--grant-local-files" ? "2" : "1"};
    } else if (key == "--password-hash") {
      if (value == "interactive") {
        o.accounts.hashCost = PasswordHashCost::Interactive();
      } else if (value == "minimum") {
        o.accounts.hashCost = PasswordHashCost::Minimum();
      } else {
        return fail("--password-hash takes interactive or minimum");
      }
    } else {
      return fail("unknown option " + key);
    }
  }
  // Help succeeds without the required folders, but only when no pair before or after it failed.
  if (parsed.helpRequested) {
    parsed.ok = true;
    return parsed;
  }
  // A grade change needs no content folder because nothing is served.
  if (parsed.gradeChange) {
    // The accounts live in the data folder's service.db unless --db names a server.
    if (o.dataFolder.empty() && o.databaseUrl.empty()) return fail("--data DATA_DIR or --db URL is required");
    parsed.ok = true;
    return parsed;
  }
  if (o.contentFolder.empty()) return fail("--content PACK_DIR is required");
  if (o.dataFolder.empty()) return fail("--data DATA_DIR is required");
  parsed.ok = true;
  return parsed;
}

}  // namespace server
