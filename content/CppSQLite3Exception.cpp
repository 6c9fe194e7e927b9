/*
 * Formats the exception's message from a result code and a detail text, and maps result codes to
 * SQLite's symbolic names.
 */
#include "content/CppSQLite3Exception.h"

#include "platform/Text.h"

namespace {

// Result codes 0..25 in SQLite's own numbering.
constexpr const char* kPrimaryCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE",
};

}  // namespace

// Example: code 5 with detail "database is locked" gives "SQLITE_BUSY[5]: database is locked". An
// empty detail leaves nothing after the colon.
CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::string& detail)
    : mErrorCode(errorCode),
      mMessage(platform::Format("%s[%d]: %s", errorCodeAsString(errorCode), errorCode,
                                detail.empty() ? "" : detail.c_str())) {}

// Codes 0..25 index the name table directly. 100, 101 and CPPSQLITE_ERROR have their own cases.
// Any other code, negative or extended, gives "UNKNOWN_ERROR".
const char* CppSQLite3Exception::errorCodeAsString(int errorCode) {
  constexpr int kPrimaryCount = static_cast<int>(sizeof(kPrimaryCodeNames) / sizeof(kPrimaryCodeNames[0]));
  if (errorCode >= 0 && errorCode < kPrimaryCount) return kPrimaryCodeNames[errorCode];
  switch (errorCode) {
    case 100:
      return "SQLITE_ROW";
    case 101:
      return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}
