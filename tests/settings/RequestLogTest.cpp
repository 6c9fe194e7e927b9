/*
 * Checks the request log file, which is UTF-16LE text with a byte-order mark. Each entry is
 * prefixed by a bracketed local timestamp and ended by CRLF. Appends from several threads must not
 * interleave, and an append returns false when the file cannot be written.
 */
#include "settings/RequestLog.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <thread>

#include "TempDir.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace settings {
namespace {

std::string ReadAll(const std::string& path) { return platform::ReadFileBytes(path).value_or(""); }

TEST(RequestLog, FreshLogStartsWithTheMarkAndTheFirstEntry) {
  testing_support::TempDir dir;
  RequestLog log(dir.File("404.log"));
  ASSERT_TRUE(log.AppendRequestLog("www.example/Gateway.php 3 : 404 : 0x0\n"));
  ASSERT_TRUE(log.AppendRequestLog("두번째"));
  const std::string bytes = ReadAll(log.Path());
  ASSERT_GE(bytes.size(), 4u);
  // A fresh file begins with the mark FF FE, then the '[' of the first timestamp as one UTF-16LE
  // unit.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));
  const std::string text = platform::Utf16LeBytesToUtf8(bytes.substr(2));
  // CRLF is appended even when the entry already ends in "\n".
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]www\.example/Gateway\.php 3 : 404 : 0x0\n\r\n)"
                                                R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]두번째\r\n)")))
      << text;
}

TEST(RequestLog, TimestampIsLocalTimeOrInvalidDateTime) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 11;
  local.tm_hour = 23;
  local.tm_min = 5;
  local.tm_sec = 5;
  // -1 lets mktime work out daylight saving, so the timestamp reads back the same wall-clock time.
  local.tm_isdst = -1;
  EXPECT_EQ(RequestLogTimestamp(std::mktime(&local)), "[2026-12-11 23:05:05]");
  // A time too large to convert gives this text instead of a bracketed date.
  EXPECT_EQ(RequestLogTimestamp(std::numeric_limits<std::time_t>::max()), "Invalid DateTime");
}

TEST(RequestLog, EntriesFromTwoThreadsNeverMix) {
  testing_support::TempDir dir;
  const RequestLog log(dir.File("404.log"));
  constexpr int kPerThread = 200;
  auto writer = [&](const std::string& tag) {
    for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(log.AppendRequestLog(tag + std::to_string(i) + tag));
  };
  std::thread first(writer, std::string(40, 'a'));
  std::thread second(writer, std::string(40, 'b'));
  first.join();
  second.join();

  const std::string bytes = ReadAll(log.Path());
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = platform::Utf16LeBytesToUtf8(bytes.substr(2));
  // A line must be one whole entry from one thread; any mix of a and b tags fails the match.
  const std::regex entry(R"(\[[^\]]+\](a{40}\d+a{40}|b{40}\d+b{40}))");
  int lines = 0;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines)
    EXPECT_TRUE(std::regex_match(text.substr(start, end - start), entry)) << text.substr(start, end - start);
  // The text must end right after the last CRLF, so no partial entry is left.
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(lines, 2 * kPerThread);
}

TEST(RequestLog, UnwritablePlaceLosesTheEntryQuietly) {
  testing_support::TempDir dir;
  // The missing folder is not created, and the append returns false.
  EXPECT_FALSE(RequestLog(dir.File("missing/folder/404.log")).AppendRequestLog("x"));
}

}  // namespace
}  // namespace settings
