/*
 * Checks the catalog queries against the fixture content database; each query returns a list text
 * that the tests split with Rows and Column. Every test opens a fresh fixture through Open, which
 * fixes the clock to kFixtureNow and sets the song's event number, with event.dat attached or not.
 * SetUp switches the language to 1 and TearDown sets it back to 0, so names come out in the
 * language-1 text unless a test switches. Event variations, tones, effect entries and chords are
 * merged in only when event.dat is attached and the event number names an event song. Remake files
 * switch to the event database as soon as it is attached.
 */
#include "content/CatalogQueries.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/ContentTestSupport.h"
#include "platform/Text.h"

namespace content {
namespace {

using testing::Column;
using testing::OpenedContent;
using testing::Rows;
using Ids = std::vector<std::string>;

class CatalogQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(1); }
  void TearDown() override { SetLanguage(0); }

  // Queries on the fixture, detached or attached, with the song's event number.
  CatalogQueries& Open(bool withEventDb, const std::string& eventNo = "0") {
    // Each call replaces both members, so the objects behind a reference from an earlier Open are
    // destroyed; a test that opens again stops using the old reference.
    content_ = std::make_unique<OpenedContent>(withEventDb);
    queries_ = std::make_unique<CatalogQueries>(content_->db);
    // A fixed clock makes age-based marks, such as the new mark in VariationList, come out the
    // same on every run.
    queries_->SetNow(testing::kFixtureNow);
    queries_->SetEventNo(eventNo);
    return *queries_;
  }

  // Kept as members so the reference that Open returns stays valid for the rest of the test.
  std::unique_ptr<OpenedContent> content_;
  std::unique_ptr<CatalogQueries> queries_;
};

// The ids come in sort order, not id order, and tracks 12 and 15 are absent. Switching the
// language changes the name column of the same query object without reopening it.
TEST_F(CatalogQueriesTest, TrackListSkipsTracks12And15InSortOrderAndFollowsTheLanguage) {
  CatalogQueries& q = Open(false);
  const std::string list = q.TrackList();
  EXPECT_EQ(Column(list, 0), (Ids{"2", "1", "9", "11", "13", "18", "10", "14", "17"}));
  EXPECT_EQ(Rows(list)[0], (ListRow{"2", "Bass", "65280", "0", "000"}));
  SetLanguage(0);
  EXPECT_EQ(Column(q.TrackList(), 1)[0], "베이스");
  SetLanguage(2);
  EXPECT_EQ(Column(q.TrackList(), 1)[0], "ベース");
  SetLanguage(3);
  EXPECT_EQ(Column(q.TrackList(), 1)[0], "Bass");
}

// Track 1, parent 0, tempo 2. Event variation 5101 appears, at the head, only after the event
// number becomes 7 on the attached database.
TEST_F(CatalogQueriesTest, PlainVariationListCarriesTheNewMarkAndMergesEventVariationsOnlyInEventSongs) {
  CatalogQueries& q = Open(true);
  const std::string plain = q.VariationList("0", "1", "2");
  EXPECT_EQ(Column(plain, 0), (Ids{"102", "101", "104", "107", "106"}));
  // 101 was created 59 days before "now" and is a hit; 102 is 61 days old.
  EXPECT_EQ(Rows(plain)[1], (ListRow{"101", "Piano A", "800", "1000", "60", "arr1", "0xFF0000", "A", "0", "110", "3"}));
  // Column 9 of 102 is "000", while 101 has "110". The 59 and 61 day ages put the cut for the new
  // mark somewhere between those two values against kFixtureNow.
  EXPECT_EQ(Rows(plain)[0][9], "000");
  EXPECT_EQ(q.VariationList("", "1", ""), plain) << "empty parent is 0, empty tempo is 2";
  // Tempo 4 narrows the same track to variation 105 alone.
  EXPECT_EQ(Column(q.VariationList("0", "1", "4"), 0), (Ids{"105"}));

  q.SetEventNo("7");
  const std::string merged = q.VariationList("0", "1", "2");
  EXPECT_EQ(Column(merged, 0), (Ids{"5101", "102", "101", "104", "107", "106"}));
  EXPECT_EQ(Rows(merged)[0][1], "Event Piano");
}

// Event number 7 without event.dat merges nothing. Column 8 echoes the parent 3 given. Column 10
// is 1000000 for 106 and 107, so they sort after the matched rows, and between themselves they
// fall back to id order.
TEST_F(CatalogQueriesTest, GenreVariationListWithoutEventDbListsEveryVisibleVariationUnmatchedLastById) {
  CatalogQueries& q = Open(false, "7");
  const std::string list = q.VariationList("3", "1", "2");
  EXPECT_EQ(Column(list, 0), (Ids{"102", "101", "104", "106", "107"}));
  EXPECT_EQ(Column(list, 7), (Ids{"A", "B", "Z", "Z", "Z"}));
  EXPECT_EQ(Column(list, 8), (Ids{"3", "3", "3", "3", "3"}));
  EXPECT_EQ(Column(list, 10), (Ids{"200", "100", "100", "1000000", "1000000"}));
}

// With event.dat attached, the genre list drops the unmatched 106 and 107 altogether.
TEST_F(CatalogQueriesTest, GenreVariationListWithEventDbListsOnlyMatchedAndLetsEventVariationsLead) {
  CatalogQueries& q = Open(true);
  const std::string list = q.VariationList("3", "1", "2");
  EXPECT_EQ(Column(list, 0), (Ids{"102", "101", "104"}));
  EXPECT_EQ(Column(list, 10), (Ids{"200", "100", "100"}));

  // Worked ranks in column 10: 5101 takes 100 and leads, while 102 goes from 200 to 201 and 101
  // and 104 from 100 to 101. Each ordinary rank grows by one.
  q.SetEventNo("7");
  const std::string eventList = q.VariationList("3", "1", "2");
  EXPECT_EQ(Column(eventList, 0), (Ids{"5101", "102", "101", "104"}));
  EXPECT_EQ(Column(eventList, 7), (Ids{"A", "A", "B", "Z"}));
  EXPECT_EQ(Column(eventList, 10), (Ids{"100", "201", "101", "101"}));
}

TEST_F(CatalogQueriesTest, DrumAndUpperTrackVariationLists) {
  CatalogQueries& q = Open(true, "7");
  // All visible drum variations of every tempo, event ones merged.
  const std::string drums = q.VariationList("0", "9", "2");
  // Column 7 is "Z" for every drum row: with parent 0 nothing is matched by genre.
  EXPECT_EQ(Column(drums, 0), (Ids{"5901", "902", "901", "903", "905"}));
  EXPECT_EQ(Column(drums, 7), (Ids{"Z", "Z", "Z", "Z", "Z"}));
  // A drum-set id from DrumSets, such as 92, works as the parent and narrows the list to that set.
  EXPECT_EQ(Column(q.VariationList("92", "9", "2"), 0), (Ids{"903"}));
  q.SetEventNo("0");
  EXPECT_EQ(Column(q.VariationList("91", "9", "2"), 0), (Ids{"902", "901"})) << "904 is hidden";
  // For track 18 with parent 5, column 8 carries the 5 back, as it carries 3 in the genre lists.
  EXPECT_EQ(Column(q.VariationList("5", "18", "2"), 0), (Ids{"1802", "1801"}));
  EXPECT_EQ(Column(q.VariationList("5", "18", "2"), 8), (Ids{"5", "5"}));
}

TEST_F(CatalogQueriesTest, DrumSetsThemesAndThemeVariations) {
  CatalogQueries& q = Open(false);
  // Drum sets follow the catalog's sort order, so 92 comes before 91. Themes differ by tempo: 171
  // at 2, 172 at 4.
  EXPECT_EQ(Rows(q.DrumSets("2")), (std::vector<ListRow>{{"92", "Jazz Kit", "000"}, {"91", "Rock Kit", "110"}}));
  EXPECT_EQ(Rows(q.Themes("2")), (std::vector<ListRow>{{"171", "Theme A", "000", "1", "0"}}));
  EXPECT_EQ(Rows(q.Themes("4")), (std::vector<ListRow>{{"172", "Theme B", "000", "0", "7"}}));
  // Variation 105 is linked to theme 171 but belongs to tempo 4.
  EXPECT_EQ(Rows(q.ThemeVariations("171", "2")),
            (std::vector<ListRow>{{"Bass A", "2", "201", "63", "0", "900", "900", "2", "000"},
                                  {"Piano A", "1", "101", "60", "0", "800", "800", "1", "110"}}));
}

TEST_F(CatalogQueriesTest, ToneQueries) {
  CatalogQueries& q = Open(true);
  // Column 1 joins the tone number and name with "||". A missing value comes back as the text
  // "NULL".
  EXPECT_EQ(Rows(q.ToneList("1", "101")),
            (std::vector<ListRow>{{"1011", "1||Bright", "NULL", "255", "255", "1", "1001"},
                                  {"1012", "2||Dark", "NULL", "255", "255", "0", "1002"},
                                  {"1013", "3||Soft", "NULL", "255", "255", "0", "1003"}}));
  EXPECT_EQ(Rows(q.FirstTone("101", "1")), (std::vector<ListRow>{{"1011", "1001"}}));
  const struct {
    const char* tone;
    ListRow expected;
  } numbers[] = {{"1011", {"1", "Bright"}}, {"1012", {"2", "Dark"}}, {"1013", {"3", "Soft"}}};
  for (const auto& n : numbers) EXPECT_EQ(Rows(q.ToneNumberAndName("1", n.tone)), std::vector<ListRow>{n.expected});
  EXPECT_EQ(Rows(q.VariationAndToneNames("1", "1012")), (std::vector<ListRow>{{"Piano A", "2", "Dark"}}));
  // Without an event number, the event tone 51011 is unknown and the result is an empty text.
  EXPECT_EQ(q.VariationAndToneNames("1", "51011"), "");
  // For tone 1011 of variation 101, this returns the tone of variation 102 that it maps to, 1022.
  EXPECT_EQ(Rows(q.SameTimbreTone("1", "102", "1011")), (std::vector<ListRow>{{"1022"}}));
  EXPECT_TRUE(q.ToneExists("1", "101", "1011"));
  // A tone counts only under its own variation: 1011 belongs to 101, not 102.
  EXPECT_FALSE(q.ToneExists("1", "102", "1011"));

  q.SetEventNo("7");
  // In an event song, the event tone 51012 leads the list and also becomes the answer of
  // FirstTone.
  EXPECT_EQ(Column(q.ToneList("1", "101"), 0), (Ids{"51012", "1011", "1012", "1013"}));
  EXPECT_EQ(Column(q.ToneList("1", "101"), 1)[0], "9||Event Bright");
  EXPECT_EQ(Rows(q.FirstTone("101", "1")), (std::vector<ListRow>{{"51012", "1000"}}));
  EXPECT_EQ(Rows(q.VariationAndToneNames("1", "51011")), (std::vector<ListRow>{{"Event Piano", "1", "Event Tone"}}));
  EXPECT_EQ(Rows(q.ToneNumberAndName("1", "51011")), (std::vector<ListRow>{{"1", "Event Tone"}}));
}

TEST_F(CatalogQueriesTest, VariationOnlyInTheEventDbExistsOnlyWhileAttachedInAnEventSong) {
  {
    CatalogQueries& q = Open(false, "7");
    EXPECT_TRUE(q.VariationExists("1", "101"));
    EXPECT_FALSE(q.VariationExists("2", "101"));
    EXPECT_FALSE(q.VariationExists("1", "5101"));
  }
  CatalogQueries& q = Open(true, "7");
  EXPECT_TRUE(q.VariationExists("1", "5101"));
  // An empty event number counts as no event song, even with event.dat attached.
  q.SetEventNo("");
  EXPECT_FALSE(q.VariationExists("1", "5101"));
}

TEST_F(CatalogQueriesTest, ChordCatalogAndSuggestions) {
  CatalogQueries& q = Open(true);
  // The catalog holds chords 1, 2, 3 and 5; no chord 4 exists in the fixture.
  EXPECT_EQ(Column(q.ChordCatalog(), 0), (Ids{"1", "2", "3", "5"}));
  // A rating picks a single group: "A" yields only G7 and "C" only Em7. An empty rating lists
  // every suggestion, ordered by column 3.
  EXPECT_EQ(Rows(q.ChordSuggestions("0", "1", "A")), (std::vector<ListRow>{{"5", "G7", "G", "1"}}));
  EXPECT_EQ(Rows(q.ChordSuggestions("0", "1", "C")), (std::vector<ListRow>{{"3", "Em7", "Em", "3"}}));
  const std::string all = q.ChordSuggestions("0", "1", "");
  EXPECT_EQ(Rows(all), (std::vector<ListRow>{{"5", "G7", "G", "1"}, {"2", "Dm7", "Dm", "2"}, {"3", "Em7", "Em", "3"}}));
  EXPECT_EQ(q.ChordSuggestions("0", "1", "Q"), all) << "an unknown rating means no group";
  // With 0 as the second argument, chord C comes first and its column 3 is empty.
  EXPECT_EQ(Rows(q.ChordSuggestions("0", "0", "A"))[0], (ListRow{"1", "C", "C", ""}));
  EXPECT_EQ(Rows(q.ChordSuggestions("", "0", "")).size(), 4u);
  // The order of event suggestions is not fixed, so the ids are sorted before comparing.
  Ids eventChords = Column(q.ChordSuggestions("7", "1", "A"), 0);
  std::sort(eventChords.begin(), eventChords.end());
  EXPECT_EQ(eventChords, (Ids{"2", "3"}));
  EXPECT_EQ(Column(q.ChordSuggestions("7", "1", "A"), 3), (Ids{"1", "1"}));
  // Event 52 is not an event song, so it gets the same answer as event 0.
  EXPECT_EQ(q.ChordSuggestions("52", "1", "A"), q.ChordSuggestions("0", "1", "A")) << "event 52 is ordinary";

  CatalogQueries& detached = Open(false);
  EXPECT_EQ(detached.ChordSuggestions("7", "1", "A"), detached.ChordSuggestions("0", "1", "A"))
      << "without event.dat an event song gets the ordinary suggestions instead of an error";
}

TEST_F(CatalogQueriesTest, GenreListsAndRows) {
  CatalogQueries& q = Open(false);
  EXPECT_EQ(Column(q.GenreList(""), 0), (Ids{"3", "2", "1", "13", "14", "4", "27"}));
  // Tempo filters the genre list; with an empty tempo, every genre is listed in sort order.
  EXPECT_EQ(Column(q.GenreList("2"), 0), (Ids{"3", "2", "1", "13"})) << "genre 14 is not offered at tempo 2";
  EXPECT_EQ(Column(q.GenreList("3"), 0), (Ids{"4"}));
  EXPECT_EQ(Rows(q.GenreList("4")), (std::vector<ListRow>{{"27", "Trot"}}));
  EXPECT_EQ(Rows(q.GenreRow("3", "ENG, TEMPOID")), (std::vector<ListRow>{{"Pop", "2"}}));
  // The name of genre 20 measures 99 in UTF-16 units, as Utf16Length counts them.
  EXPECT_EQ(platform::Utf16Length(Rows(q.GenreRow("20", "KOR"))[0][0]), 99u);
  // The column list must be a plain comma-separated list of known column names. SQL words, a
  // trailing comma, a leading digit and "*" all give an empty text.
  for (const char* columns : {"", "ENG FROM TRACK --", "ENG,", "1ENG", "*"}) {
    EXPECT_EQ(q.GenreRow("3", columns), "") << columns;
  }
}

TEST_F(CatalogQueriesTest, EffectCategoriesMergeEventEntriesInEventSongs) {
  CatalogQueries& q = Open(true);
  // Each effect level is its own query: tracks, then the tones of a track, then the blocks of a
  // tone.
  EXPECT_EQ(Rows(q.EffectTracks()), (std::vector<ListRow>{{"2", "City", "010", "1"}, {"1", "Nature", "100", "2"}}));
  EXPECT_EQ(Column(q.EffectTones("1"), 0), (Ids{"11"}));
  EXPECT_EQ(Rows(q.EffectBlocks("11")),
            (std::vector<ListRow>{{"111", "Shower", "000", "1"}, {"112", "Wind", "000", "2"}}));
  q.SetEventNo("7");
  // In an event song, the event entries 50, 511 and 5111 lead each level.
  EXPECT_EQ(Column(q.EffectTracks(), 0), (Ids{"50", "2", "1"}));
  EXPECT_EQ(Column(q.EffectTones("1"), 0), (Ids{"511", "11"}));
  EXPECT_EQ(Column(q.EffectBlocks("11"), 0), (Ids{"5111", "111", "112"}));
}

TEST_F(CatalogQueriesTest, RemakeFilesSplitTheColourFromTheMarkAndComeFromTheEventDbWhenAttached) {
  CatalogQueries& q = Open(false);
  // The colour and the mark come back as separate columns 3 and 4; the old remake has an empty
  // mark.
  EXPECT_EQ(Rows(q.RemakeFiles()),
            (std::vector<ListRow>{{"0", "old.rbw", "Old remake", "0x9A9A9E", "", "Rock", "2", "11"},
                                  {"0", "fresh.rbw", "Fresh remake", "0x9CD50F", "N", "Pop", "2", "10"}}));
  CatalogQueries& attached = Open(true);
  // When attached, the list comes from the event database alone; the ordinary remakes do not
  // appear.
  EXPECT_EQ(Rows(attached.RemakeFiles()),
            (std::vector<ListRow>{
                {"0", "event_remake.rbw", "Event remake", "0x9CD50F", "N", "Event Pop", "2", "30"}}));
}

TEST_F(CatalogQueriesTest, RecommendationsRandomSongFilesAndPresets) {
  CatalogQueries& q = Open(false);
  EXPECT_EQ(Rows(q.Recommendations("2")), (std::vector<ListRow>{{"Summer picks", "7"}}));
  // The choice is random, so it is sampled five times; each sample must be one of the two ordinary
  // files.
  for (int i = 0; i < 5; ++i) {
    const std::string any = Column(q.RandomSongFile("", ""), 1).at(0);
    EXPECT_TRUE(any == "pop_90.rbw" || any == "hiphop_140.rbw") << "never an event file: " << any;
    EXPECT_EQ(Rows(q.RandomSongFile("3", "2")), (std::vector<ListRow>{{"3", "pop_90.rbw"}}));
  }
  // An empty genre, 0 and 27 all yield hiphop_140.rbw at tempo 4, but genre 27 at tempo 2 yields
  // an empty text.
  EXPECT_EQ(Rows(q.RandomSongFile("", "4")), (std::vector<ListRow>{{"14", "hiphop_140.rbw"}}));
  EXPECT_EQ(Rows(q.RandomSongFile("0", "4")), (std::vector<ListRow>{{"14", "hiphop_140.rbw"}}));
  EXPECT_EQ(Rows(q.RandomSongFile("27", "4")), (std::vector<ListRow>{{"14", "hiphop_140.rbw"}}));
  EXPECT_EQ(q.RandomSongFile("27", "2"), "");
  EXPECT_EQ(Rows(q.PresetDsps("1")), (std::vector<ListRow>{{"3", "0.5|0.2"}, {"5", "1200"}}));
  EXPECT_EQ(Rows(q.MasterPresets()), (std::vector<ListRow>{{"1", "Room"}, {"3", "Hall"}}));
  EXPECT_EQ(Rows(q.TrackPresets()), (std::vector<ListRow>{{"2", "Vocal"}}));
}

TEST_F(CatalogQueriesTest, IdsThatAreNotDecimalMatchNothing) {
  // Ids and numbers must be decimal. Any other text, including an empty one, yields an empty list
  // or false rather than extra rows.
  CatalogQueries& q = Open(true, "7");
  EXPECT_EQ(q.VariationList("0 OR 1=1", "1", "2"), "");
  EXPECT_EQ(q.VariationList("0", "1", "2 UNION SELECT * FROM TRACK"), "");
  EXPECT_EQ(q.ToneList("1", "101)"), "");
  EXPECT_FALSE(q.VariationExists("1", "101 --"));
  EXPECT_EQ(q.DrumSets("x"), "");
  EXPECT_EQ(q.RandomSongFile("3'", "2"), "");
  EXPECT_EQ(q.ChordSuggestions("7", "1; DROP TABLE CHORD", "A"), "");
  EXPECT_EQ(q.PresetDsps(""), "");
  // The catalog still holds four chords afterwards, so the text after the semicolon did not run as
  // a statement.
  EXPECT_EQ(Column(q.ChordCatalog(), 0).size(), 4u);
}

}  // namespace
}  // namespace content
