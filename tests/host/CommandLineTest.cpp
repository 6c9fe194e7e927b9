/*
 * Checks CPCommandLineInfo's parsing and the edition helpers. Each key argument has every
 * occurrence of its key text removed and the rest kept as the value; other arguments become the
 * file name or switches. Edition tests map program folders to editions, rewrite parsed values by
 * edition rules and derive updater parameters and window titles from site codes.
 */
#include "host/CPCommandLineInfo.h"

#include <gtest/gtest.h>

#include "host/HostEdition.h"

namespace host {
namespace {

using K = CommandLineKey;

// Parses a fresh info from the given arguments, as the program's arguments would be.
CPCommandLineInfo Parsed(std::vector<std::string> arguments) {
  CPCommandLineInfo info;
  info.Parse(arguments);
  return info;
}

TEST(CommandLineTest, KeysTakeTheRestOfTheArgumentWithEveryKeyTextRemoved) {
  struct Case {
    std::string argument;
    K key;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"LOADSLOT:12", K::kLoadSlot, "12"},
      {"/LOADSLOT:12", K::kLoadSlot, "12"},
      {"-EXPORTSLOT:7", K::kExportSlot, "7"},
      {"L:1", K::kLanguage, "1"},
      {"SVC:QLNSVC:", K::kServiceSite, "QLN"},           // every occurrence goes
      {"USERID:bob", K::kUserId, "bob"},
      {"USERSEQ:42", K::kUserSeq, "42"},
      {"USERNAME:Bob Lee", K::kUserName, "Bob Lee"},
      {"UL:01", K::kOption, "01"},
      {"TRLOAD:9,1,63,1000,1000", K::kTrackLoad, "9,1,63,1000,1000"},
      {"WEBSESSION:abc", K::kWebSession, "abc"},
      {"EV:5", K::kEventId, "5"},
      {"A:1", K::kSiteArea, "1"},
      {"CK:key", K::kPartnerKey, "key"},
      {"SESSION:s", K::kSession, "s"},
      {"CODE:c", K::kCode, "c"},
      // "L:" is tested before "LOADSLOT:" but only takes arguments that begin with it.
      {"L:LOADSLOT:3", K::kLanguage, "LOADSLOT:3"},
  };
  for (const Case& c : cases) {
    const CPCommandLineInfo info = Parsed({c.argument});
    EXPECT_EQ(info.Value(c.key), c.value) << c.argument;
    EXPECT_TRUE(info.Given(c.key)) << c.argument;
    // A key argument is never taken as the file name.
    EXPECT_TRUE(info.FileName().empty()) << c.argument;
  }
}

TEST(CommandLineTest, OtherArgumentsAreTheFileNameOrSwitches) {
  const CPCommandLineInfo info =
      Parsed({"/home/me/My Song.rbw", "second.rbw", "/installSORA", "-verbose", "--no-window", "loadslot:1"});
  // A leading slash alone does not make a switch; "second.rbw" is ignored because a file name is
  // already set.
  EXPECT_EQ(info.FileName(), "/home/me/My Song.rbw");  // a path, not a switch; the first file wins
  EXPECT_TRUE(info.HasSwitch("installSORA"));
  EXPECT_TRUE(info.HasSwitch("verbose"));
  EXPECT_TRUE(info.NoWindow());
  EXPECT_FALSE(info.Given(K::kLoadSlot));  // keys are case-sensitive
  // The full line joins the arguments with single spaces and does not quote "My Song".
  EXPECT_EQ(info.FullCommandLine(), "/home/me/My Song.rbw second.rbw /installSORA -verbose --no-window loadslot:1");
}

TEST(EditionTest, ProgramFolderPicksTheEdition) {
  EXPECT_EQ(EditionOfFolder("/opt/RiffBoxEng/bin"), FolderEdition::kEnglish);
  EXPECT_EQ(EditionOfFolder("/opt/riffboxsora-riffboxeng"), FolderEdition::kSora);  // sora is searched first
  EXPECT_EQ(EditionOfFolder("/opt/RIFFBOXMINTO"), FolderEdition::kMinto);
  EXPECT_EQ(EditionOfFolder("/opt/riffbox"), FolderEdition::kNone);

  CPCommandLineInfo english = Parsed({"SVC:QLN", "L:0", "A:0"});
  // The English rules turn QLN into QLNENG and set language and area from 0 to 1.
  ApplyEditionRules(FolderEdition::kEnglish, english);
  EXPECT_EQ(english.Value(K::kServiceSite), "QLNENG");
  EXPECT_EQ(english.Value(K::kLanguage), "1");
  EXPECT_EQ(english.Value(K::kSiteArea), "1");

  CPCommandLineInfo plain = Parsed({"SVC:"});
  // An empty service site falls back to QLN.
  ApplyEditionRules(FolderEdition::kNone, plain);
  EXPECT_EQ(plain.Value(K::kServiceSite), "QLN");

  // Only the Sora folder without an SVC key counts as a partner folder without a service; the
  // English folder does not.
  EXPECT_TRUE(PartnerFolderWithoutService(FolderEdition::kSora, Parsed({})));
  EXPECT_FALSE(PartnerFolderWithoutService(FolderEdition::kSora, Parsed({"SVC:SORA"})));
  EXPECT_FALSE(PartnerFolderWithoutService(FolderEdition::kEnglish, Parsed({})));

  // QLN and SORA share one updater parameter; the English and Minto sites each have their own.
  EXPECT_EQ(UpdaterParameterOf("QLN"), "riffbox");
  EXPECT_EQ(UpdaterParameterOf("SORA"), "riffbox");
  EXPECT_EQ(UpdaterParameterOf("QLNENG"), "riffboxeng");
  EXPECT_EQ(UpdaterParameterOf("MINTO"), "riffboxMI");
  EXPECT_NE(WindowTitleOf("QLN"), WindowTitleOf("QLNENG"));
}

}  // namespace
}  // namespace host
