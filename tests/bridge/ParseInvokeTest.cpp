/*
 * Runs ParseInvoke, ParseAnswer and CFlashRequest's accessors against fixed tables. Each
 * DecodeCase pairs an invoke text with the name and flat argument list it must yield. Refused
 * texts must return false and also clear a request that was preloaded with stale values. Documents
 * with a DOCTYPE must be refused, and a 100000-level array nest must still decode. Number and Text
 * are checked for atoi-like reading, clamping to the int32 range and defaults past the last
 * argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/CFlashRequest.h"

namespace {

using Args = std::vector<std::string>;

// One decode expectation: `what` labels the case in SCOPED_TRACE output, `text` is the input, and
// `name` and `args` are what ParseInvoke must produce, in document order.
struct DecodeCase {
  const char* what;
  std::string text;
  std::string name;
  Args args;
};

TEST(ParseInvoke, DecodesNamesAndArgumentsInDocumentOrder) {
  // The rows pin down these rules. Every number and string becomes text. A string reading "null"
  // becomes empty, and true, false, null and undefined add no argument. Arrays and objects are
  // flattened depth-first. Character references are resolved to UTF-8, so &#xAC00; becomes the
  // three bytes EA B0 80. A nested string element yields its own text and also adds it to the
  // outer one, giving "ab" then "b".
  const DecodeCase cases[] = {
      {"strings and numbers",
       "<invoke name=\"App_SetTrackVariationVolume\" returntype=\"xml\"><arguments><string>3</string>"
       "<number>7</number></arguments></invoke>",
       "App_SetTrackVariationVolume",
       {"3", "7"}},
      {"null text becomes empty",
       "<invoke name=\"A\"><arguments><string>null</string></arguments></invoke>",
       "A",
       {""}},
      {"booleans, null and undefined give no argument",
       "<invoke name=\"A\"><arguments><string>x</string><true/><false/><null/><undefined/><string>y</string>"
       "</arguments></invoke>",
       "A",
       {"x", "y"}},
      {"arrays and objects are flattened",
       "<invoke name=\"A\"><arguments><number>1</number><array><property "
       "id=\"0\"><string>a</string></property>"
       "<property id=\"1\"><object><property "
       "id=\"k\"><number>2</number></property></object></property></array>"
       "<string>b</string></arguments></invoke>",
       "A",
       {"1", "a", "2", "b"}},
      {"entities and character references are resolved",
       "<invoke name=\"A\"><arguments><string>&lt;b&gt; &amp; &quot;q&quot; "
       "&#xAC00;&#65;</string></arguments></invoke>",
       "A",
       {"<b> & \"q\" \xEA\xB0\x80"
        "A"}},
      {"CDATA is text",
       "<invoke name=\"A\"><arguments><string><![CDATA[<x>&]]></string></arguments></invoke>",
       "A",
       {"<x>&"}},
      {"Korean text passes unchanged",
       "<invoke name=\"A\"><arguments><string>노래 제목</string></arguments></invoke>",
       "A",
       {"노래 제목"}},
      {"no arguments element", "<invoke name=\"App_Foo\"/>", "App_Foo", {}},
      {"empty and whitespace-only elements give empty texts",
       "<invoke name=\"A\"><arguments><string></string><string>  </string></arguments></invoke>",
       "A",
       {"", ""}},
      {"nested string elements each count",
       "<invoke name=\"A\"><arguments><string>a<string>b</string></string></arguments></invoke>",
       "A",
       {"ab", "b"}},
      {"the returntype is ignored and an XML declaration is fine",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><invoke returntype=\"bogus\" name=\"A\"><arguments>"
       "<number>-5</number></arguments></invoke>",
       "A",
       {"-5"}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFlashRequest request;
    // ASSERT rather than EXPECT: a refused case ends the whole test, so the name and argument
    // checks never read an undecoded request.
    ASSERT_TRUE(ParseInvoke(c.text, request));
    EXPECT_EQ(request.name, c.name);
    EXPECT_EQ(request.args, c.args);
  }
}

TEST(ParseInvoke, RefusesWhatIsNotADecodableRequestAndLeavesTheRequestEmpty) {
  // Covers empty input, a bare value with no invoke root, non-XML, malformed nesting, a missing
  // name, a wrong root element and an invoke nested below another root.
  const std::string refused[] = {
      "",
      "<undefined/>",
      "not xml at all",
      "<invoke name=\"A\"><arguments><string>x</arguments></invoke>",  // mismatched end tag
      "<invoke name=\"A\">",                                           // unclosed
      "<invoke><arguments><string>x</string></arguments></invoke>",    // no name
      "<call name=\"A\"/>",                                            // name not on /invoke
      "<x><invoke name=\"A\"/></x>",                                   // invoke not the root
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    // Aggregate order puts args first and name second. Preloading both shows that a refusal
    // actively empties the request rather than merely leaving it untouched.
    CFlashRequest request{{"stale"}, "Stale"};
    EXPECT_FALSE(ParseInvoke(text, request));
    EXPECT_TRUE(request.name.empty());
    EXPECT_TRUE(request.args.empty());
  }
}

TEST(ParseInvoke, NeverReadsADocumentTypeDeclaration) {
  // Entity expansion bombs and external entities are refused before any
  // declaration could be used.
  const std::string withDoctype[] = {
      "<!DOCTYPE invoke [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<invoke name=\"A\"><arguments><string>&b;</string></arguments></invoke>",
      "<!DOCTYPE invoke [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<invoke name=\"A\"><arguments><string>&x;</string></arguments></invoke>",
      "<!DOCTYPE invoke SYSTEM \"http://127.0.0.1:1/invoke.dtd\"><invoke name=\"A\"/>",
  };
  for (const std::string& text : withDoctype) {
    CFlashRequest request;
    EXPECT_FALSE(ParseInvoke(text, request)) << text;
  }
  // Without a declaration an unknown entity is never expanded into anything.
  CFlashRequest request;
  // An unknown entity may be refused outright. If it is accepted, the single argument must not
  // contain text from the file named in the earlier SYSTEM entity case.
  if (ParseInvoke("<invoke name=\"A\"><arguments><string>&x;</string></arguments></invoke>", request)) {
    ASSERT_EQ(request.args.size(), 1u);
    EXPECT_EQ(request.args[0].find("root:"), std::string::npos);
  }
}

TEST(ParseInvoke, DeeplyNestedInputDecodesWithoutExhaustingTheStack) {
  // With 100000 nested arrays, a decoder that recursed once per element would risk overflowing the
  // stack. Every array level adds nothing, so only "bottom" remains.
  const int depth = 100000;
  std::string text = "<invoke name=\"Deep\"><arguments>";
  for (int i = 0; i < depth; ++i) text += "<array>";
  text += "<string>bottom</string>";
  for (int i = 0; i < depth; ++i) text += "</array>";
  text += "</arguments></invoke>";
  CFlashRequest request;
  ASSERT_TRUE(ParseInvoke(text, request));
  EXPECT_EQ(request.args, Args{"bottom"});
}

TEST(ParseAnswer, DecodesAMovieAnswerWithoutAnInvokeRoot) {
  std::vector<std::string> results{"stale"};
  EXPECT_TRUE(ParseAnswer("<string>x</string>", results));
  EXPECT_EQ(results, Args{"x"});
  // A refused answer still clears results, which held "x" from the call before.
  EXPECT_FALSE(ParseAnswer("<undefined/>", results));
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(ParseAnswer("", results));
  EXPECT_TRUE(ParseAnswer("<array><property id=\"0\"><number>4</number></property></array>", results));
  EXPECT_EQ(results, Args{"4"});
}

TEST(CFlashRequestArguments, NumbersReadLikeAtoiAndMissingPositionsTakeDefaults) {
  // Worked values: "  42" skips leading spaces to give 42, "-7x" stops at x to give -7, "abc" and
  // "" give 0, "\t12 5" stops at the space to give 12, and the eleven-digit values clamp to
  // INT32_MAX and INT32_MIN.
  const CFlashRequest request{{"  42", "-7x", "+3", "abc", "", "\t12 5", "99999999999", "-99999999999"}, "A"};
  const int expected[] = {42, -7, 3, 0, 0, 12, INT32_MAX, INT32_MIN};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(request.Number(i), expected[i]) << request.args[i];
  // Positions 8 and 1000 lie past the eight arguments, so Number gives 0 and Text gives an empty
  // string.
  EXPECT_EQ(request.Number(8), 0);
  EXPECT_EQ(request.Number(1000), 0);
  EXPECT_EQ(request.Text(0), "  42");
  EXPECT_EQ(request.Text(8), "");
}

}  // namespace
