/*
 * Table-driven checks of the text helpers: conversion between UTF-8, UTF-16 strings, UTF-16LE byte
 * strings and CP949, replacement of invalid input, UTF-16 unit counting and cutting, trimming,
 * ASCII case folding, Format, and integer parsing.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Text, Utf16RoundTripKeepsKoreanJapaneseAndAstralCharacters) {
  // Covers empty input, ASCII, Hangul, Japanese and a four-byte character that needs a surrogate
  // pair.
  const std::string samples[] = {"", "abc", "노래 만들기", "歌を作る", "emoji \xF0\x9F\x8E\xB5 end"};
  for (const std::string& s : samples) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
    EXPECT_EQ(Utf16LeBytesToUtf8(Utf8ToUtf16LeBytes(s)), s);
  }
  EXPECT_EQ(Utf8ToUtf16LeBytes("A\xEA\xB0\x80"), std::string("A\0\x00\xAC", 4));
}

TEST(Text, InvalidInputBecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE0\x80"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
}

TEST(Text, Cp949RoundTripAndUnmappableCharacters) {
  const std::string korean = "가나다 ABC";
  const std::string cp = Utf8ToCp949(korean);
  EXPECT_EQ(cp, std::string("\xB0\xA1\xB3\xAA\xB4\xD9 ABC"));
  EXPECT_EQ(Cp949ToUtf8(cp), korean);
  // A character with no CP949 mapping becomes a single '?'.
  EXPECT_EQ(Utf8ToCp949("a\xF0\x9F\x8E\xB5z"), "a?z");
}

TEST(Text, Utf16UnitCountingAndCutting) {
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("가나"), 2u);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x8E\xB5"), 2u);
  EXPECT_EQ(CutToUtf16Units("가나다", 2), "가나");
  // The four-byte character takes two units, and only one is left after 'a', so the whole
  // character is dropped.
  EXPECT_EQ(CutToUtf16Units("a\xF0\x9F\x8E\xB5", 2), "a");  // never half a surrogate pair
  EXPECT_EQ(CutToUtf16Units("abc", 99), "abc");
}

TEST(Text, TrimCaseAndFormat) {
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(ToLowerAscii("AbC가"), "abc가");
  EXPECT_TRUE(EqualsIgnoreCaseAscii("Section", "SECTION"));
  EXPECT_FALSE(EqualsIgnoreCaseAscii("Section", "Sectio"));
  EXPECT_EQ(Format("%d|%f|%s", -3, 1.5, "x"), "-3|1.500000|x");
}

TEST(Text, LeadingIntegerParsing) {
  struct Case {
    const char* text;
    long long value;
  } cases[] = {{"42", 42}, {"  -7x", -7}, {"+5", 5}, {"abc", 0}, {"", 0}, {"12 34", 12},
               {"99999999999999999999999", LLONG_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
  // Unlike ParseLeadingInt, ParseDecimal needs the whole string to be an integer: leading space,
  // trailing text or empty input gives no value.
  EXPECT_EQ(ParseDecimal("123"), 123);
  EXPECT_EQ(ParseDecimal("-4"), -4);
  EXPECT_FALSE(ParseDecimal("1 OR 1=1").has_value());
  EXPECT_FALSE(ParseDecimal("").has_value());
  EXPECT_FALSE(ParseDecimal(" 1").has_value());
}

}  // namespace
}  // namespace platform
