// Limits and shared settings of accounts, sessions, slots and takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "server/PasswordHash.h"

namespace server {

// Unix seconds; tests replace it to move time on.
using ServiceClock = std::function<int64_t()>;
int64_t SystemSeconds();

struct AccountPolicy {
  // A program session nobody logged in to ends after this; a logged-in one
  // after this long without a request.
  int64_t unboundSessionSeconds = 24 * 3600;
  int64_t sessionIdleSeconds = 12 * 3600;
  int64_t webSessionSeconds = 7 * 24 * 3600;
  int64_t resetTokenSeconds = 3600;
  // Failed logins: after this many, each further failure blocks the account
  // (or the address) for twice as long as the last, up to the cap.
  int64_t accountFailuresAllowed = 5;
  int64_t addressFailuresAllowed = 20;
  int64_t maxBlockSeconds = 15 * 60;
  int64_t slotCount = 20;
  size_t slotMaxBytes = 1u << 20;
  // Recorded takes per user, in bytes.
  int64_t takeQuotaBytes = 100ll << 20;
  // The word the program appends to the record server's one-time pass
  // (MD5(pass + "@" + word)); both sides read it from their settings.
  std::string recordPassWord = "riffbox";
  int64_t recordPassSeconds = 600;
  // The published song's MP3, at most.
  size_t songMaxBytes = 32u << 20;
  PasswordHashCost hashCost = PasswordHashCost::Interactive();
  // What a sign-up on the web pages gets: "1", or "2" where every new
  // account may save and load songs as local files.
  std::string newAccountGrade = "1";
};

}  // namespace server
