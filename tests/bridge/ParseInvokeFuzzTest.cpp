// Randomized robustness of the request decoder: mutated and garbled
// requests must never crash or leak (the sanitizers watch), a refused text
// leaves the request empty, and whatever decodes survives being sent back
// through the escaping encoder unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bridge/CFlashRequest.h"
#include "bridge/XmlEscape.h"

namespace {

const std::vector<std::string>& Seeds() {
  static const std::vector<std::string> seeds = {
      "<invoke name=\"App_SetTrackVariationVolume\" returntype=\"xml\"><arguments><string>3</string>"
      "<number>7</number></arguments></invoke>",
      "<invoke name=\"App_SetTitleText\" returntype=\"xml\"><arguments><string>a &amp; b &lt;c&gt; "
      "노래</string>"
      "<true/><null/></arguments></invoke>",
      "<invoke name=\"App_WriteLog\"><arguments><array><property id=\"0\"><string>x</string></property>"
      "<property id=\"1\"><object><property id=\"k\"><number>-2</number></property></object></property>"
      "</array><string><![CDATA[<raw>]]></string></arguments></invoke>",
      "<?xml version=\"1.0\"?><invoke name=\"A\"/>",
  };
  return seeds;
}

// Pieces that push a parser into its less travelled paths.
const char* const kFragments[] = {
    "<",
    ">",
    "&",
    ";",
    "\"",
    "'",
    "/",
    "</string>",
    "<string>",
    "<number>",
    "</invoke>",
    "<invoke name=\"",
    "<![CDATA[",
    "]]>",
    "<!--",
    "-->",
    "<?",
    "?>",
    "<!DOCTYPE x [<!ENTITY e \"ee\">]>",
    "&e;",
    "&#",
    "&#x",
    "&#0;",
    "&#xFFFFFFFF;",
    "&amp;",
    "null",
    "\xFF",
    "\xC3",
    "\xF0\x9F",
    "\x01",
    " ",
    "\r\n",
    "\t",
};

std::string Mutate(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int e = 0; e < edits; ++e) {
    const size_t position = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 6) {
      case 0:  // flip a byte
        if (!text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256);
        break;
      case 1:  // insert a fragment
        text.insert(position, kFragments[random() % std::size(kFragments)]);
        break;
      case 2:  // delete a range
        if (position < text.size()) text.erase(position, 1 + random() % 16);
        break;
      case 3:  // duplicate a range
        if (position < text.size()) text.insert(position, text.substr(position, 1 + random() % 32));
        break;
      case 4:  // truncate
        text.resize(position);
        break;
      case 5:  // splice in a piece of another seed
      {
        const std::string& other = Seeds()[random() % Seeds().size()];
        const size_t from = random() % other.size();
        text.insert(position, other.substr(from, 1 + random() % 40));
        break;
      }
    }
  }
  return text;
}

// What our own encoder would send for this request.
std::string Encode(const CFlashRequest& request) {
  std::string text = "<invoke name=\"" + bridge::EscapeXml(request.name) + "\"><arguments>";
  for (const std::string& arg : request.args) text += "<string>" + bridge::EscapeXml(arg) + "</string>";
  return text + "</arguments></invoke>";
}

// XML normalises line ends and drops whitespace-only text, and attribute
// values turn tabs and line ends into spaces, so such values do not survive
// any XML round trip; everything else must.
bool SurvivesXmlText(const std::string& value) {
  if (value.find('\r') != std::string::npos) return false;
  return value.find_first_not_of(" \t\n") != std::string::npos || value.empty();
}

bool SurvivesXmlAttribute(const std::string& value) {
  return value.find_first_of("\t\r\n") == std::string::npos;
}

TEST(ParseInvokeFuzz, MutatedRequestsNeverCrashAndDecodedOnesRoundTrip) {
  std::mt19937 random(20261212);
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = Mutate(Seeds()[i % Seeds().size()], random);
    CFlashRequest request;
    if (!ParseInvoke(text, request)) {
      ASSERT_TRUE(request.name.empty()) << text;
      ASSERT_TRUE(request.args.empty()) << text;
      continue;
    }
    ++decoded;
    CFlashRequest again;
    ASSERT_TRUE(ParseInvoke(Encode(request), again)) << text;
    ASSERT_EQ(again.args.size(), request.args.size()) << text;
    if (SurvivesXmlAttribute(request.name)) {
      ASSERT_EQ(again.name, request.name) << text;
    }
    for (size_t a = 0; a < request.args.size(); ++a) {
      if (SurvivesXmlText(request.args[a])) {
        ASSERT_EQ(again.args[a], request.args[a]) << text;
      }
    }
  }
  // The mutations must leave enough requests intact to exercise the decoding path too.
  EXPECT_GT(decoded, 1000);
}

TEST(ParseInvokeFuzz, RandomBytesAreRefusedWithoutCrashing) {
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 200, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    if (i % 2 == 0) text = "<invoke name=\"A\">" + text;
    CFlashRequest request;
    if (!ParseInvoke(text, request)) {
      EXPECT_TRUE(request.args.empty() && request.name.empty());
    }
  }
}

}  // namespace
