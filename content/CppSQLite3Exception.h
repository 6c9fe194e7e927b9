// The one exception of the program: every SQLite failure of the content
// database wrapper surfaces as this object, carrying the result code and the
// text "<code name>[<code>]: <detail>".
#pragma once

#include <exception>
#include <string>

// The wrapper's own code for errors SQLite does not report itself.
inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
 public:
  CppSQLite3Exception(int errorCode, const std::string& detail);
  ~CppSQLite3Exception() override = default;

  int errorCode() const { return mErrorCode; }
  const char* errorMessage() const { return mMessage.c_str(); }
  const char* what() const noexcept override { return mMessage.c_str(); }

  // "SQLITE_OK" ... "SQLITE_RANGE", "SQLITE_ROW", "SQLITE_DONE",
  // "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for anything else.
  static const char* errorCodeAsString(int errorCode);

 private:
  int mErrorCode;
  std::string mMessage;
};
