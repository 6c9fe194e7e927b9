/*
 * Checks the INI reader and writer. Section and key names match case-insensitively, and values are
 * trimmed unless quoted. Missing keys give the default. Writes go straight to disk and keep
 * comments, the file's line endings, the order of sections and keys, and a UTF-16 little-endian
 * encoding with its byte-order mark. A read after another writer changed the file sees the change.
 * A failed write leaves the old file and nothing else, and WriteFileAtomically replaces a whole
 * file.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "platform/Text.h"

namespace platform {
namespace {

void WriteRaw(const std::string& path, const std::string& bytes) {
  // Binary mode writes the \r\n pairs exactly as given.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(IniFile, ReadsWithDefaultsCaseInsensitiveNamesTrimAndQuotes) {
  testing_support::TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteRaw(path,
           "; comment\r\n[Setting]\r\n  PrePlayVolume =  800 \r\nName=\"  spaced  \"\r\nEmpty=\r\n"
           "Bad=abc\r\n[Other]\r\nName=other\r\n");
  IniFile ini(path);
  // Spaces around the name and the value are trimmed, so "  800 " reads as 800.
  EXPECT_EQ(ini.GetInt("setting", "preplayvolume", 1), 800);
  // The quotes are removed, but the spaces inside them stay.
  EXPECT_EQ(ini.GetString("SETTING", "name", "d"), "  spaced  ");
  // Find returns an optional: an empty string for a key that is present, no value for one that is
  // not.
  EXPECT_EQ(ini.Find("Setting", "Empty"), std::string());  // present but empty
  EXPECT_FALSE(ini.Find("Setting", "Missing"));
  EXPECT_EQ(ini.GetInt("Setting", "Missing", 42), 42);
  // A value that is not a number gives 0, not the default, because the key exists.
  EXPECT_EQ(ini.GetInt("Setting", "Bad", 42), 0);  // present but not a number
  EXPECT_EQ(ini.GetString("Other", "Name", ""), "other");
  EXPECT_EQ(ini.GetString("NoSection", "Name", "dflt"), "dflt");
  EXPECT_EQ(IniFile(dir.File("absent.ini")).GetString("a", "b", "dflt"), "dflt");
  // Section names keep their spelling in the file and their order.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Setting", "Other"}));
  EXPECT_EQ(ini.ReadSection("other").size(), 1u);
}

TEST(IniFile, WritesAreVisibleAtOnceAndKeepTheRestOfTheFile) {
  testing_support::TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteRaw(path, "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteInt("a", "X", 5));       // replaces in place, case-insensitively
  ASSERT_TRUE(ini.WriteString("A", "z", "new"));  // appended inside its section
  ASSERT_TRUE(ini.WriteString("C", "w", "3"));    // new section at the end
  // Traced: x becomes X=5 in place, z goes after A's last key and before the blank line, and C is
  // added after a new blank line. The file's \n endings are kept throughout.
  EXPECT_EQ(*ReadFileBytes(path), "; keep me\n[A]\nX=5\nz=new\n\n[B]\ny=2\n\n[C]\nw=3\n");
  ASSERT_TRUE(ini.DeleteKey("B", "y"));
  ASSERT_TRUE(ini.DeleteSection("A"));
  EXPECT_FALSE(ini.Find("A", "z"));
  EXPECT_FALSE(ini.Find("B", "y"));
  EXPECT_EQ(ini.GetInt("C", "w", 0), 3);

  // Another writer changes the file: the next read sees it.
  WriteRaw(path, "[C]\nw=9\n");
  EXPECT_EQ(ini.GetInt("C", "w", 0), 9);
}

TEST(IniFile, CreatesNewFilesAndKeepsUtf16Encoding) {
  testing_support::TempDir dir;
  IniFile fresh(dir.File("new.ini"));
  ASSERT_TRUE(fresh.WriteString("S", "k", "값"));
  // A new file gets \r\n endings and UTF-8 text without a byte-order mark.
  EXPECT_EQ(*ReadFileBytes(fresh.Path()), "[S]\r\nk=값\r\n");

  const std::string path = dir.File("msg.ini");
  // The file starts with FF FE, the UTF-16 little-endian byte-order mark, followed by the text in
  // that encoding.
  WriteRaw(path, std::string("\xFF\xFE", 2) + Utf8ToUtf16LeBytes("[ERRORMSG]\r\n1013=소리 장치 오류\r\n"));
  IniFile msg(path);
  EXPECT_EQ(msg.GetString("errormsg", "1013", ""), "소리 장치 오류");
  ASSERT_TRUE(msg.WriteString("ERRORMSG", "1", "一"));
  const std::string raw = *ReadFileBytes(path);
  ASSERT_GE(raw.size(), 2u);
  // The write keeps the mark and the encoding and adds the new key at the end of its section.
  EXPECT_EQ(raw.substr(0, 2), std::string("\xFF\xFE", 2));
  EXPECT_EQ(Utf16LeBytesToUtf8(raw.substr(2)), "[ERRORMSG]\r\n1013=소리 장치 오류\r\n1=一\r\n");
}

TEST(IniFile, FailedWriteLeavesTheOldFileAndNoTemporaryBehind) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  testing_support::TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteRaw(path, "[A]\nx=1\n");
  // 0500 leaves the folder readable and searchable but not writable, so nothing can be created
  // beside config.ini and the write fails.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  IniFile ini(path);
  EXPECT_FALSE(ini.WriteString("A", "x", "2"));
  // Write permission is restored so the file can be read here and the folder cleaned up.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(*ReadFileBytes(path), "[A]\nx=1\n");
  // Exactly one entry remains: the original file, with no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFile, AtomicWriteReplacesWholeFile) {
  testing_support::TempDir dir;
  const std::string path = dir.File("song.bin");
  ASSERT_TRUE(WriteFileAtomically(path, std::string(100000, 'a')));
  // The earlier file was 100000 bytes, so the second write must not leave any old bytes past its
  // five.
  ASSERT_TRUE(WriteFileAtomically(path, "short"));
  EXPECT_EQ(*ReadFileBytes(path), "short");
  // The parent folders do not exist and are not created, so the write fails.
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/x"), "x"));
}

}  // namespace
}  // namespace platform
