/*
 * Exercises the message catalogue: reading INI-style text files in UTF-8 or UTF-16, expanding
 * written "\n" pairs, filling one "%s" slot, falling back to built-in texts and filling version
 * placeholders. Two tests read the catalogues shipped with the program, both from the source tree
 * and from the copy beside the built binary. They check that every requested key exists with
 * matching slots. The fixture writes a small catalogue for each test, and LanguageSwitch ties the
 * catalogue to the language index kept by SettingsStore.
 */
#include "settings/MessageCatalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "TempDir.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/LanguageSwitch.h"
#include "settings/MessageKeys.h"
#include "settings/SettingsStore.h"

namespace settings {
namespace {

// Counts matches by restarting one character past each hit, so overlapping matches count too;
// "%%s" holds one "%s".
size_t CountOf(std::string_view text, std::string_view needle) {
  size_t count = 0;
  for (size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) ++count;
  return count;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the next line reads them; binary mode keeps line ends and byte-order marks as given.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every key the program asks for (MessageKeyList.inc) must be in each shipped
// catalogue, with the same "%s" slots as the built-in text, both in the
// source tree and in the copy beside the built program.
TEST(ShippedCatalogs, HoldEveryKeyTheProgramAsksForInEveryLanguage) {
  for (const char* language : {"kor_ini", "eng_ini", "jpn_ini"}) {
    for (const std::string& root : {std::string(RIFFBOX_SOURCE_DIR) + "/settings/data",
                                   std::string(RIFFBOX_BINARY_DIR) + "/bin"}) {
      const std::string path = root + "/" + language + "/msg.ini";
      ASSERT_TRUE(platform::FileExists(path)) << path;
      platform::IniFile catalog(path);
      for (const MessageKey& key : AllMessageKeys()) {
        SCOPED_TRACE(path + " [" + std::string(key.section) + "] " + std::string(key.key));
        const std::optional<std::string> text = catalog.Find(key.section, key.key);
        ASSERT_TRUE(text.has_value());
        EXPECT_FALSE(text->empty());
        // Slot counts are compared only when the built-in text has a slot; keys without one just
        // need some non-empty text.
        if (CountOf(key.defaultText, "%s") > 0) {
          EXPECT_EQ(CountOf(*text, "%s"), CountOf(key.defaultText, "%s"));
        }
      }
      const std::string notice = catalog.GetString("NOTICEMSG", "Notice", "");
      // The notice text must take exactly one argument, the notice body.
      EXPECT_EQ(CountOf(notice, "%s"), 1u) << path;
      const std::string version = catalog.GetString("FLASHUI_TEXT", "M_POP_VERSION", "");
      // FlashText fills this placeholder at display time, so a catalogue without it would show no
      // version number.
      EXPECT_NE(version.find("_TOOL_VERSION_NUMBER_"), std::string::npos) << path;
      // The message movie's titles, buttons and the recording notice: a
      // missing one shows the movie's English text in every language.
      for (const char* key : {"M_TITLE_MESSAGE", "M_TITLE_QUESTION", "M_TITLE_ERROR", "M_TITLE_NOTICE", "M_BTN_OK",
                              "M_BTN_YES", "M_BTN_NO", "M_BTN_CANCEL", "M_BTN_CLOSE", "M_REC_NOTICE"})
        EXPECT_FALSE(catalog.GetString("FLASHUI_TEXT", key, "").empty()) << path << " " << key;
    }
  }
}

TEST(ShippedCatalogs, KoreanCatalogKeepsTheProgramsOwnTexts) {
  // Reads the source-tree Korean catalogue and expects it to hold the same texts as the built-in
  // ones for these keys.
  MessageCatalog catalog(std::string(RIFFBOX_SOURCE_DIR) + "/settings/data/kor_ini/msg.ini");
  EXPECT_EQ(catalog.LookupMessage(msg::kErrorPartLimit), "파트최대갯수를 초과합니다.");
  EXPECT_EQ(catalog.LookupMessage(msg::kRecordTrackOnly), "녹음트랙 만 생성할 수 없습니다.\n다른트랙과 함께 사용하세요.");
  EXPECT_EQ(catalog.LookupMessage(msg::kLabelStateCode), "상태값");
}

class MessageCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs after catalog_ already exists, so these tests rely on the catalogue reading its file
    // when a lookup is made rather than when it is built; the same holds where tests rewrite path_
    // below. In the C++ source "\\n" writes a backslash and an n to the file.
    WriteFile(path_,
              "[MSG]\n"
              "two_lines=first\\nsecond\n"
              "slot=%s번 슬롯\n"
              "percent=100%% done %s\n"
              "[FLASHUI_TEXT]\n"
              "M_POP_VERSION=v_TOOL_VERSION_NUMBER_ (_TOOL_VERSION_)\n"
              "OTHER=_TOOL_VERSION_ stays\n");
  }
  testing_support::TempDir dir_;
  // Members initialise in declaration order, so dir_ must precede path_ and path_ must precede
  // catalog_.
  std::string path_ = dir_.File("msg.ini");
  MessageCatalog catalog_{path_};
};

TEST_F(MessageCatalogTest, LookupExpandsLineBreaksFormatsAndFallsBack) {
  EXPECT_EQ(catalog_.LookupMessage("MSG", "two_lines", "x"), "first\nsecond");
  EXPECT_EQ(catalog_.LookupMessage("MSG", "slot", "", std::string_view("3")), "3번 슬롯");
  // With an argument, "%%" collapses to one '%' and "%s" takes the argument.
  EXPECT_EQ(catalog_.LookupMessage("MSG", "percent", "", std::string_view("ok")), "100% done ok");
  // Without an argument the text is not a format at all.
  EXPECT_EQ(catalog_.LookupMessage("MSG", "percent", ""), "100%% done %s");
  EXPECT_EQ(catalog_.LookupMessage("msg", "TWO_LINES", "x"), "first\nsecond");  // names ignore case
  // For a missing key the default text is returned, with its "\n" pairs expanded like catalogue
  // text.
  EXPECT_EQ(catalog_.LookupMessage("MSG", "missing", "built\\nin"), "built\nin");
  EXPECT_EQ(catalog_.LookupMessage("NOPE", "two_lines", "default"), "default");
  MessageCatalog absent(dir_.File("absent.ini"));
  // A missing file gives every key its built-in text.
  EXPECT_EQ(absent.LookupMessage(msg::kErrorTrackLimit), msg::kErrorTrackLimit.defaultText);
}

TEST_F(MessageCatalogTest, LongTextsAreCutTo5119Units) {
  std::string longText;
  // 6000 Hangul syllables, each one UTF-16 unit but three UTF-8 bytes, so the cut is counted in
  // UTF-16 units, not bytes.
  for (int i = 0; i < 6000; ++i) longText += "가";
  WriteFile(path_, "[MSG]\nlong=" + longText + "\n");
  EXPECT_EQ(platform::Utf16Length(catalog_.LookupMessage("MSG", "long", "")), kMaxMessageUnits);
}

TEST_F(MessageCatalogTest, ReadsUtf16Catalogues) {
  // A UTF-16LE byte-order mark followed by CRLF lines; the catalogue must recognise the encoding
  // from the mark.
  WriteFile(path_, std::string("\xFF\xFE", 2) + platform::Utf8ToUtf16LeBytes("[NAMES]\r\nEFFECT_TRACK=効果音\r\n"));
  EXPECT_EQ(catalog_.LookupMessage(msg::kEffectTrackName), "効果音");
}

TEST(FormatCatalogText, OnlyPercentSTakesTheArgument) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%s", "A"},           {"no slot", "no slot"}, {"%s and %s", "A and "}, {"50%%", "50%"},
      {"%d %n %x", "%d %n %x"}, {"end %", "end %"},  {"%%s", "%s"},
  };
  // Only the first "%s" takes the argument and later ones vanish. "%%" becomes '%', a lone
  // trailing '%' and other conversions stay as written, and "%%s" yields a literal "%s".
  for (const auto& c : cases) EXPECT_EQ(FormatCatalogText(c.text, "A"), c.expected) << c.text;
}

// Catalogue texts are user-editable data: any mix of '%', '\\' and letters is
// handled without reading past the text or leaving a "\\n" pair behind.
TEST(FormatCatalogText, RandomTextsStayBounded) {
  // A fixed seed makes any failing text reproducible.
  std::mt19937 random(20261211);
  const std::string_view alphabet = "%sdn\\a";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (size_t n = random() % 16; n > 0; --n) text += alphabet[random() % alphabet.size()];
    const std::string formatted = FormatCatalogText(text, "ARG");
    // The output can grow by at most one: the first "%s" becomes the three-letter "ARG" (+1),
    // while later slots and "%%" pairs only shrink the text.
    EXPECT_LE(formatted.size(), text.size() + 1) << text;
    if (text.find('%') == std::string::npos) {
      EXPECT_EQ(formatted, text);
    }
    // After formatting and expansion no backslash-n pair may remain, whatever backslashes surround
    // it.
    EXPECT_EQ(ExpandLineBreaks(formatted).find("\\n"), std::string::npos) << formatted;
  }
}

TEST_F(MessageCatalogTest, ContestTitleKeyAsksTheEngine) {
  // This key is answered by a callback, not by the file; with none set the result is empty and the
  // default "x" is ignored.
  EXPECT_EQ(catalog_.LookupMessage("FLASHUI_TEXT", "NEW_CONTEST_TITLE", "x"), "");
  catalog_.SetContestTitleSource([] { return std::string("Winter contest"); });
  EXPECT_EQ(catalog_.LookupMessage("FLASHUI_TEXT", "NEW_CONTEST_TITLE", "x"), "Winter contest");
}

TEST_F(MessageCatalogTest, FlashTextFillsTheVersionPlaceholders) {
  catalog_.SetEditionVersionText("QLN");
  // "_TOOL_VERSION_" is a prefix of "_TOOL_VERSION_NUMBER_", so the longer placeholder must be
  // matched as a whole, and the edition text set above ends the version part. Other keys keep
  // their placeholders untouched, and a missing key gives an empty string.
  EXPECT_EQ(catalog_.FlashText("M_POP_VERSION"), "v0.992 (201504210 QLN)");
  EXPECT_EQ(catalog_.FlashText("OTHER"), "_TOOL_VERSION_ stays");
  EXPECT_EQ(catalog_.FlashText("MISSING"), "");
}

TEST(LanguageSwitch, NewIndexIsStoredAndTheCatalogueFollows) {
  testing_support::TempDir dir;
  for (const char* folder : {"kor_ini", "eng_ini"}) platform::CreateFolderPath(dir.File(folder));
  WriteFile(dir.File("kor_ini/msg.ini"), "[NAMES]\nGASA_TRACK=가사\n");
  WriteFile(dir.File("eng_ini/msg.ini"), "[NAMES]\nGASA_TRACK=Lyrics\n");
  // Module, home and cache all point at the temp folder and documents is empty; index 0 selects
  // kor_ini.
  SettingsStore store({dir.path(), "", dir.path(), dir.path()});
  MessageCatalog catalog(store.CatalogPath());
  EXPECT_EQ(catalog.LookupMessage(msg::kLyricsTrackName), "가사");

  ASSERT_TRUE(SwitchLanguage(store, catalog, 1));
  EXPECT_EQ(catalog.LookupMessage(msg::kLyricsTrackName), "Lyrics");
  // The new index is written to the main config under GENERAL/language as text.
  EXPECT_EQ(platform::IniFile(store.MainConfigPath()).GetString("GENERAL", "language", ""), "1");
}

}  // namespace
}  // namespace settings
