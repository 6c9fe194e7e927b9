/*
 * Checks reading of the XML preference files: the effect-track names with their fallback, and the
 * shortcut list returned as UTF-8 text whatever encoding it was saved in. The last test reads the
 * copies shipped beside the built program.
 */
#include "settings/PreferenceFile.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>

#include "TempDir.h"
#include "platform/Text.h"

namespace settings {
namespace {

TEST(PreferenceFile, EffectTrackNamesFromTheFileOrTheDefault) {
  testing_support::TempDir dir;
  const std::string path = dir.File("preference.xml");
  // A missing file gives the built-in names.
  EXPECT_EQ(ReadEffectTrackNames(path), kDefaultEffectTrackNames);  // no file

  const struct {
    const char* xml;
    const char* expected;
  } cases[] = {
      {"<preference><base><EFFECT_TRACK>FX,Effects</EFFECT_TRACK></base></preference>", "FX,Effects"},
      {"<preference><base><EFFECT_TRACK>Effect\\nTrack</EFFECT_TRACK></base></preference>", "Effect\nTrack"},
      {"<preference><base/></preference>", kDefaultEffectTrackNames.data()},
      {"<preference><base><EFFECT_TRACK>unclosed", kDefaultEffectTrackNames.data()},
  };
  // A missing EFFECT_TRACK element or unparsable XML falls back to the built-in names, and a
  // written "\n" pair becomes a line break.
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.xml;
    EXPECT_EQ(ReadEffectTrackNames(path), c.expected) << c.xml;
  }
}

TEST(PreferenceFile, ShortcutListIsReadWholeFromUtf16OrUtf8) {
  testing_support::TempDir dir;
  const std::string path = dir.File("ShortCutList.xml");
  EXPECT_FALSE(ReadShortcutList(path).has_value());
  const std::string xml = "<ShortCutList><ShortCut key=\"Space\" kor=\"재생\"/></ShortCutList>";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string("\xFF\xFE", 2) + platform::Utf8ToUtf16LeBytes(xml);
  // The UTF-16LE file with its byte-order mark comes back as plain UTF-8 without the mark, equal
  // to the source text.
  EXPECT_EQ(ReadShortcutList(path), xml);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" + xml;
  // A UTF-8 byte-order mark is stripped too.
  EXPECT_EQ(ReadShortcutList(path), xml);
}

TEST(PreferenceFile, ShippedFilesAreValidAndBesideTheProgram) {
  const std::string bin = std::string(RIFFBOX_BINARY_DIR) + "/bin";
  EXPECT_EQ(ReadEffectTrackNames(bin + "/preference.xml"), kDefaultEffectTrackNames);
  const std::optional<std::string> shortcuts = ReadShortcutList(bin + "/ShortCutList.xml");
  ASSERT_TRUE(shortcuts.has_value());
  pugi::xml_document doc;
  // The returned text must parse as XML and hold more than five ShortCut entries.
  ASSERT_TRUE(doc.load_string(shortcuts->c_str()));
  EXPECT_GT(std::distance(doc.child("ShortCutList").children("ShortCut").begin(),
                          doc.child("ShortCutList").children("ShortCut").end()),
            5);
}

}  // namespace
}  // namespace settings
