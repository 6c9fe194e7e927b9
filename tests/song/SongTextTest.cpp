/*
 * Checks how song text is looked up, formatted, written and read back. Lookup and formatting
 * helpers are tested on literal strings. For writing, each test builds a SongDocument with the
 * songtest helpers and runs BuildSongText, then either compares the exact CRLF text or searches it
 * for fragments. The round trips feed the written text to a LoaderRig and compare the DescribeSong
 * output of the loaded document with that of the one that was built.
 */
#include <gtest/gtest.h>

#include "SongTestDoubles.h"
#include "song/SongTextFormat.h"
#include "song/SongTextValue.h"
#include "song/SongTextWriter.h"

namespace {

using song::GetSongTextValue;

// Every case reads the same CRLF text with "dflt" as the default. The text holds [TRACK1] twice
// and [TRACK10] beside it, so a wrong section match would return 99 or 7 instead of 3.
TEST(GetSongTextValue, FollowsTheStoredFormatsLookupRules) {
  const std::string text =
      "[GENERAL]\r\ntitle=Song\r\nempty=\r\nxkey=no\r\n note=indented\r\n"
      "[TRACK1]\r\ntrackid=3\r\nvolume=500\r\n"
      "[TRACK10]\r\ntrackid=7\r\n"
      "[TRACK1]\r\ntrackid=99\r\n";
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"general", "TITLE", "Song"},                                // section upper-cased, key lower-cased
      {"GENERAL", "empty", ""},                                    // present but empty is not the default
      {"GENERAL", "missing", "dflt"}, {"GENERAL", "key", "dflt"},  // "xkey" does not start with the key
      {"GENERAL", "note", "dflt"},                                 // not at the start of a line
      {"GENERAL", "trackid", "dflt"},                              // a later section's key is not read
      {"TRACK1", "trackid", "3"},  // the first occurrence of the section counts
      {"TRACK1", "volume", "500"},    {"TRACK10", "trackid", "7"}, {"TRACK2", "trackid", "dflt"},
  };
  for (const Case& c : cases) {
    // All cases share one EXPECT, so the trace names the section and key of any case that fails.
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(GetSongTextValue(c.section, c.key, "dflt", text), c.expected);
  }
}

// A value counts when nothing follows it and when the next section follows it at once. Because the
// section name is upper-cased before matching, a lower-case "[code]" header is never found.
TEST(GetSongTextValue, ValueRunsToTheEndOfTheBodyAndSectionsAreCaseSensitive) {
  EXPECT_EQ(GetSongTextValue("CODE", "codeid1", "", "[CODE]\r\ncodeid1=12"), "12");
  EXPECT_EQ(GetSongTextValue("CODE", "codeid1", "", "[CODE]\r\ncodeid1=12\r\n[X]"), "12");
  EXPECT_EQ(GetSongTextValue("code", "codeid1", "none", "[code]\r\ncodeid1=12\r\n"), "none");
  // Empty text and a section header with no body both give the default.
  EXPECT_EQ(GetSongTextValue("A", "k", "none", ""), "none");
  EXPECT_EQ(GetSongTextValue("A", "k", "none", "[A]"), "none");
}

TEST(SongTextFormat, NumbersListsAndLyrics) {
  // Output always has six decimals and keeps the sign; 1234/1000.0 shows how millisecond values
  // come out.
  EXPECT_EQ(song::FormatFixed6(1.25), "1.250000");
  EXPECT_EQ(song::FormatFixed6(-0.5), "-0.500000");
  EXPECT_EQ(song::FormatFixed6(1234 / 1000.0), "1.234000");
  // Leading spaces are skipped and text after the number is ignored. Text with no number gives 0,
  // and so do inf and nan. An exponent past the double range gives a huge value, and one below it
  // gives 0.
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("  2.5xyz"), 2.5);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("-3"), -3.0);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("abc"), 0.0);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("inf"), 0.0);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("nan"), 0.0);
  EXPECT_GT(song::ParseLeadingDouble("1e999"), 1e300);
  EXPECT_DOUBLE_EQ(song::ParseLeadingDouble("1e-999"), 0.0);
  // The fraction is dropped toward zero, so -2.7 gives -2, and values beyond int are capped at
  // 2147483647.
  EXPECT_EQ(song::TruncateToInt(1e300), 2147483647);
  EXPECT_EQ(song::TruncateToInt(-2.7), -2);

  // An empty string gives no fields, not one empty field, while empty fields between commas or
  // after a trailing comma are kept.
  EXPECT_EQ(song::SplitCommaList(""), std::vector<std::string>{});
  EXPECT_EQ(song::SplitCommaList("1,,3"), (std::vector<std::string>{"1", "", "3"}));
  EXPECT_EQ(song::SplitCommaList("1,"), (std::vector<std::string>{"1", ""}));

  // CRLF, LF and a lone CR each become backslash-n, but a line break at the very end produces
  // nothing. Unescaping turns backslash-n back into CRLF and leaves a lone trailing backslash as
  // it is.
  EXPECT_EQ(song::EscapeLyrics("one\r\ntwo\nthree\r"), "one\\ntwo\\nthree");
  EXPECT_EQ(song::UnescapeLyrics("one\\ntwo\\"), "one\r\ntwo\\");
}

TEST(BuildSongText, WritesEverySectionInOrderWithTheStoredFormats) {
  song::SongDocument doc;
  songtest::FillHeader(doc, 2);
  doc.header.eventNo = "7";
  doc.header.style.styleId = "";
  doc.header.SetEffectFadeOutSec(2.9);  // whole seconds only
  auto& drum = songtest::AddInstrumentTrack(doc, "9", "31", "310", {"5", ""});
  drum.variation2Id = "32";
  drum.mute = true;
  drum.Items()[0]->masterVolume = 900;
  drum.Items()[1]->volume = 400;
  auto& effect = songtest::AddEffectTrack(doc, "FX");
  auto& boom = songtest::AddEffectItem(effect, "88", 1500, 700);
  boom.soundPath = "1/2/abc.rbf";
  boom.length = 0.1;  // through single precision: 0.100000001490116
  songtest::AddGasaTrack(doc, "old", "ignored");
  songtest::AddGasaTrack(doc, "Lyrics", "la la\r\nsecond");
  auto& record = songtest::AddRecordTrack(doc, "Vox", "/home/u/take1.wav", 12.5, 2000);
  // The slot file name stays out of the first text and is used only once slotNumber is set.
  static_cast<CData_RecordSong&>(*record.Items()[0]).slotFileName = "user7_3_guid.mp3";

  song::SongTextWriteOptions options;
  options.siteCode = "QLN";
  options.titleOverride = "Override";
  // The options replace the title and supply servicename. With an event number set, the four part_
  // lines follow event_no.
  const std::string expected =
      "[GENERAL]\r\nfile_version=970\r\napp_version=201504210\r\nuserid=user7\r\ntitle=Override\r\n"
      "styleid=0\r\nstructid=\r\nmastervolume=850\r\nfadeout_time=2\r\neffect_fadeout_time=2000\r\n"
      "tempoid=3\r\nkeyid=1\r\nmaster_dsp_id=5\r\nservicename=QLN\r\nevent_no=7\r\npart_add=ON\r\n"
      "part_delete=ON\r\npart_move=OFF\r\npart_copy=OFF\r\n"
      "[CODE]\r\ncodeid1=1\r\ncodetext1=C1\r\ncodetype1=\r\ncodeid2=2\r\ncodetext2=C2\r\ncodetype2=SP\r\n"
      "[TRACK1]\r\ntrackid=9\r\ntrackvariationid=31\r\ntrack2id=32\r\nvolume=800\r\npan=64\r\n"
      "mastervolume=1000\r\nmute=1\r\nsolo=0\r\ntoneid=310\r\ntrackfxid=0\r\nsongids=5,0\r\n"
      "songmastervolume=900,1000\r\nsongvolume=1000,400\r\n"
      "[EFFECTTRACK0]\r\nvolume=700\r\nmute=1\r\nsolo=0\r\ntrackfxid=3\r\ntrackname=FX\r\nid1=88\r\n"
      "filename1=1/2/abc.rbf\r\nname1=boom\r\ntime1=0.100000\r\npos1=1.500000\r\neffectitemvolume1=700\r\n"
      "[GASATRACK1]\r\ntrackid=15\r\ntrackname=Lyrics\r\ngasa=la la\\nsecond\r\n"
      "[RECORDTRACK1]\r\nvolume=900\r\nmute=0\r\nsolo=1\r\nmono=0\r\ntrackfxid=0\r\ntrackname=Vox\r\n"
      "filename=/home/u/take1.wav\r\ntime=12.500000\r\npos=2000.000000\r\n";
  EXPECT_EQ(song::BuildSongText(doc, options), expected);

  // With a slot number, the take's filename line carries its slot file name instead of its local
  // path.
  options.slotNumber = 2;
  const std::string slotText = song::BuildSongText(doc, options);
  EXPECT_NE(slotText.find("\r\nfilename=user7_3_guid.mp3\r\n"), std::string::npos);
}

// Without an event number, [GENERAL] ends at servicename even though partAdd is set. A line break
// in the title becomes two spaces, and the bracket before a section name is replaced by other
// bytes, so the title stays on one line. A track with no items writes its three lists empty.
TEST(BuildSongText, PlainSongEndsGeneralAtServiceNameAndKeepsLinesWhole) {
  song::SongDocument doc;
  songtest::FillHeader(doc, 1);
  doc.header.title = "two\r\nlines [CODE]";
  doc.header.partAdd = "ON";  // permissions of a plain song are not written
  songtest::AddInstrumentTrack(doc, "3", "1", "2", {});
  const std::string text = song::BuildSongText(doc, {});
  EXPECT_NE(text.find("servicename=QLN\r\n[CODE]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("part_add"), std::string::npos);
  EXPECT_NE(text.find("title=two  lines \xef\xbc\xbb"
                      "CODE]\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("songids=\r\nsongmastervolume=\r\nsongvolume=\r\n"), std::string::npos);
}

// The title, the lyrics track name and the lyrics all contain section-like text, yet loading still
// finds every section. In the title only [CODE] and [TRACK1] are replaced, [Live] and [code]
// survive as written, and the loader gets two parts and three tracks, with the record track last.
TEST(BuildSongText, ValuesNeverHideALaterSection) {
  song::SongDocument doc;
  songtest::FillHeader(doc, 2);
  doc.header.title = "[CODE] [TRACK1] [Live] [code]";
  songtest::AddInstrumentTrack(doc, "3", "21", "210", {"1", "2"});
  songtest::AddGasaTrack(doc, "[RECORDTRACK1]", "line\n[RECORDTRACK1]");
  songtest::AddRecordTrack(doc, "Vox", "take.wav", 1.0, 0);
  const std::string text = song::BuildSongText(doc, {});

  songtest::LoaderRig rig;
  song::SongDocument loaded;
  ASSERT_EQ(rig.Load(loaded, text), song::SongLoadStatus::Loaded);
  EXPECT_EQ(loaded.header.title,
            "\xef\xbc\xbb"
            "CODE] \xef\xbc\xbb"
            "TRACK1] [Live] [code]");
  EXPECT_EQ(loaded.parts.size(), 2u);
  ASSERT_EQ(loaded.tracks.size(), 3u);
  EXPECT_TRUE(loaded.tracks[2]->IsRecord());
}

// Names one round-trip case and the builder that fills an empty document for it.
struct RoundTripCase {
  const char* name;
  void (*build)(song::SongDocument&);
};

void PlainSong(song::SongDocument& doc) {
  songtest::FillHeader(doc, 3);
  songtest::AddInstrumentTrack(doc, "3", "21", "210", {"101", "102", "103"});
}
void EventSong(song::SongDocument& doc) {
  songtest::FillHeader(doc, 2);
  doc.header.eventNo = "12";
  doc.header.partAdd = "ON";
  doc.header.partDelete = "ON";
  doc.header.partMove = "OFF";
  doc.header.partCopy = "OFF";
  songtest::AddInstrumentTrack(doc, "17", "5", "50", {"7", "8"});
}
void DrumWithSecondVariation(song::SongDocument& doc) {
  songtest::FillHeader(doc, 2);
  auto& drum = songtest::AddInstrumentTrack(doc, "9", "31", "310", {"5", "6"});
  drum.variation2Id = "33";
  drum.solo = true;
  drum.SetMasterVolume(640);
  drum.Items()[1]->volume = 250;
  drum.Items()[0]->masterVolume = 333;
}
// One track has an empty middle id and the other has explicit 0 ids, so both forms must survive
// writing and reading.
void EmptyMiddleItem(song::SongDocument& doc) {
  songtest::FillHeader(doc, 3);
  songtest::AddInstrumentTrack(doc, "11", "41", "410", {"71", "", "73"});
  songtest::AddInstrumentTrack(doc, "13", "42", "420", {"0", "0", "74"});
}
void LyricsEffectsAndTakes(song::SongDocument& doc) {
  songtest::FillHeader(doc, 2);
  songtest::AddInstrumentTrack(doc, "18", "1080", "9", {"1", "0"});
  auto& effects = songtest::AddEffectTrack(doc, "Effects");
  // Position, id and volume vary together: position 1234 gives id 502 and volume 334, and 612345
  // gives id 506 and volume 345.
  for (int position : {0, 1, 999, 1234, 59999, 612345})
    songtest::AddEffectItem(effects, std::to_string(500 + position % 7), position, 300 + position % 100);
  // A second effect track with no items is part of the document too.
  songtest::AddEffectTrack(doc, "Second effects");
  // The lyrics include a blank line, which has to come back intact through the backslash-n
  // escaping.
  songtest::AddGasaTrack(doc, "Words", "first line\r\nsecond line\r\n\r\nlast");
  songtest::AddRecordTrack(doc, "Take A", "take_a.wav", 8.25, 4000);
  songtest::AddRecordTrack(doc, "Take B", "take_b.wav", 1.5, 0);
}

TEST(SongTextRoundTrip, WriteThenReadGivesTheSameDocument) {
  const RoundTripCase cases[] = {
      {"plain", PlainSong},
      {"event", EventSong},
      {"drum", DrumWithSecondVariation},
      {"empty middle id", EmptyMiddleItem},
      {"lyrics, effects and takes", LyricsEffectsAndTakes},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    song::SongDocument original;
    c.build(original);
    const std::string text = song::BuildSongText(original, {});

    songtest::LoaderRig rig;
    song::SongDocument loaded;
    // The loader runs with ServiceCheck::On, and the load must also leave rig.messages.shown
    // empty.
    ASSERT_EQ(rig.Load(loaded, text, song::ServiceCheck::On), song::SongLoadStatus::Loaded);
    // Any field that writing and reading lose or change shows up as a difference between the two
    // descriptions.
    EXPECT_EQ(songtest::DescribeSong(loaded), songtest::DescribeSong(original));
    EXPECT_TRUE(rig.messages.shown.empty());
  }
}

}  // namespace
