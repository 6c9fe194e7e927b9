/*
 * Checks ContentCatalogs, the in-memory catalog built on CatalogQueries. SetUp opens the fixture
 * without event.dat, fixes the clock and calls Load with tempo 2, so every test starts from the
 * tempo-2 tracks, drum sets and themes. Other parts are filled only when asked: variations and
 * tones through LoadTrackVariations and LoadTones, effect categories one level at a time, and
 * style lists by kind. RebuildTempoCatalogs replaces the tempo-bound parts. Preview paths are
 * compared with the SoundNames helpers rather than literal strings.
 */
#include "content/ContentCatalogs.h"

#include <gtest/gtest.h>

#include "content/CData_EffectCateTable3.h"
#include "content/ContentTestSupport.h"
#include "content/SoundNames.h"

namespace content {
namespace {

using testing::OpenedContent;
using Ids = std::vector<std::string>;

class ContentCatalogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage(1);
    content_ = std::make_unique<OpenedContent>(false);
    queries_ = std::make_unique<CatalogQueries>(content_->db);
    queries_->SetNow(testing::kFixtureNow);
    catalogs_ = std::make_unique<ContentCatalogs>(*queries_);
    catalogs_->Load("2");
  }
  void TearDown() override { SetLanguage(0); }

  std::unique_ptr<OpenedContent> content_;
  std::unique_ptr<CatalogQueries> queries_;
  std::unique_ptr<ContentCatalogs> catalogs_;
};

// Collects one member from each entry through a pointer to member. Entries are dereferenced with
// *, so containers of raw or smart pointers both work.
template <typename Entries, typename Field>
Ids IdsOf(const Entries& entries, Field field) {
  Ids ids;
  for (const auto& entry : entries) ids.push_back((*entry).*field);
  return ids;
}

TEST_F(ContentCatalogsTest, BuiltInKeysTemposDefaultsAndChords) {
  // An unknown tempo gives an empty bpm, and unknown keys and chords give nullptr, rather than an
  // error.
  EXPECT_EQ(catalogs_->BpmOfTempo("3"), "110");
  EXPECT_EQ(catalogs_->BpmOfTempo("1"), "75");
  EXPECT_EQ(catalogs_->BpmOfTempo("5"), "");
  ASSERT_NE(catalogs_->FindKey("2"), nullptr);
  EXPECT_EQ(catalogs_->FindKey("2")->keyName, "G");
  EXPECT_EQ(catalogs_->FindKey("3"), nullptr);
  EXPECT_EQ(catalogs_->DefaultValue("DefaultTitle"), "제목을 입력해 주세요.(20자이내)");
  EXPECT_EQ(catalogs_->DefaultValue("EffectPreViewFade"), "0");
  ASSERT_EQ(catalogs_->Chords().size(), 4u);
  ASSERT_NE(catalogs_->FindChord("5"), nullptr);
  EXPECT_EQ(catalogs_->FindChord("5")->chord2, "G7");
  EXPECT_EQ(catalogs_->FindChord("4"), nullptr);
  EXPECT_EQ(catalogs_->ChordPreviewPathOf("2"), ChordPreviewPath("10011"));
}

TEST_F(ContentCatalogsTest, TracksOfTheTempoWithDrumSetsThemesAndPreviews) {
  EXPECT_EQ(IdsOf(catalogs_->Tracks(), &CData_TrackTable::trackId),
            (Ids{"2", "1", "9", "11", "13", "18", "10", "14", "17"}));
  // std::as_const selects the const FindTrackTable. The mutable overload is used where variations
  // are loaded into the entry.
  const CData_TrackTable* drum = std::as_const(*catalogs_).FindTrackTable("9");
  ASSERT_NE(drum, nullptr);
  EXPECT_EQ(drum->color, 255);
  EXPECT_EQ(IdsOf(drum->drumSets, &CData_DrumMidTable::drumSetId), (Ids{"92", "91"}));
  EXPECT_EQ(IdsOf(drum->drumSets[1]->variations, &CData_TrackVariationTable::variationId), (Ids{"902", "901"}));
  // drumSets[1] is set 91, whose first variation is 902.
  EXPECT_EQ(drum->drumSets[1]->variations[0]->previewPath, BlockSoundPath("90101", "D"));
  EXPECT_TRUE(catalogs_->FindTrackTable("1")->drumSets.empty());

  const auto found = catalogs_->FindTrack("9");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->entry, drum);
  EXPECT_EQ(found->name, "Drum");
  // Track 12 is left out of Tracks, so FindTrack finds nothing for it.
  EXPECT_FALSE(catalogs_->FindTrack("12").has_value());

  ASSERT_EQ(catalogs_->Themes().size(), 1u);
  const CData_Theme1& theme = *catalogs_->Themes()[0];
  EXPECT_EQ(theme.name, "Theme A");
  ASSERT_EQ(theme.variations.size(), 2u);
  // variations[1] is the piano row; index 0 is the bass, in the order ThemeVariations returns
  // them.
  const CData_Theme2& piano = *theme.variations[1];
  EXPECT_EQ(piano.variationId, "101");
  EXPECT_EQ(piano.pan, 60);
  EXPECT_EQ(piano.volume, 800);
  EXPECT_EQ(piano.trackVolume, 800);
  EXPECT_EQ(piano.previewPath, BlockSoundPath("10001", "S"));
}

TEST_F(ContentCatalogsTest, TempoChangeReplacesTheTempoCatalogs) {
  // Rebuilding twice leaves only the last tempo. At tempo 4, set 93 with variation 905 replaces
  // the tempo-2 sets, and theme 172 replaces 171.
  catalogs_->RebuildTempoCatalogs("1");
  catalogs_->RebuildTempoCatalogs("4");
  EXPECT_EQ(catalogs_->TempoId(), "4");
  const CData_TrackTable* drum = std::as_const(*catalogs_).FindTrackTable("9");
  EXPECT_EQ(IdsOf(drum->drumSets, &CData_DrumMidTable::drumSetId), (Ids{"93"}));
  EXPECT_EQ(IdsOf(drum->drumSets[0]->variations, &CData_TrackVariationTable::variationId), (Ids{"905"}));
  ASSERT_EQ(catalogs_->Themes().size(), 1u);
  EXPECT_EQ(catalogs_->Themes()[0]->themeId, "172");
  CData_TrackTable& piano = *catalogs_->FindTrackTable("1");
  // Track variations are not rebuilt with the tempo. Loading them for the current tempo gives 105,
  // matching the tempo-4 query.
  catalogs_->LoadTrackVariations(piano, "0", catalogs_->TempoId());
  EXPECT_EQ(IdsOf(piano.variations, &CData_TrackVariationTable::variationId), (Ids{"105"}));
}

TEST_F(ContentCatalogsTest, VariationsAndTonesLoadOnDemand) {
  CData_TrackTable& piano = *catalogs_->FindTrackTable("1");
  // Genre 3 at tempo 2 gives the same order as VariationList without event.dat: 106 and 107 come
  // last.
  catalogs_->LoadTrackVariations(piano, "3", "2");
  EXPECT_EQ(IdsOf(piano.variations, &CData_TrackVariationTable::variationId),
            (Ids{"102", "101", "104", "106", "107"}));
  CData_TrackVariationTable& variation = *piano.variations[1];
  EXPECT_EQ(variation.volume, 800);
  EXPECT_EQ(variation.previewPath, BlockSoundPath("10001", "S"));
  // Tones stay empty until LoadTones; tonesLoaded records that they were fetched.
  catalogs_->LoadTones("1", variation);
  EXPECT_TRUE(variation.tonesLoaded);
  EXPECT_EQ(IdsOf(variation.tones, &CData_ToneTable::toneNumber), (Ids{"1", "2", "3"}));
  EXPECT_EQ(IdsOf(variation.tones, &CData_ToneTable::name), (Ids{"Bright", "Dark", "Soft"}));
  EXPECT_EQ(variation.tones[0]->previewPath, BlockSoundPath("10001", "S"));
  EXPECT_EQ(variation.tones[2]->previewPath, "") << "a tone without blocks has no preview";
}

TEST_F(ContentCatalogsTest, EffectCategoriesLevelByLevel) {
  // Effect tracks come first; each LoadEffect call fills the children of one entry with the next
  // level.
  catalogs_->RebuildEffectTracks();
  EXPECT_EQ(IdsOf(catalogs_->EffectTracks(), &CData_EffectCateBase::id), (Ids{"2", "1"}));
  CData_EffectCateBase& nature = *catalogs_->EffectTracks()[1];
  catalogs_->LoadEffectTones(nature);
  ASSERT_EQ(IdsOf(nature.children, &CData_EffectCateBase::id), (Ids{"11"}));
  catalogs_->LoadEffectSounds(*nature.children[0]);
  const auto& sounds = nature.children[0]->children;
  ASSERT_EQ(IdsOf(sounds, &CData_EffectCateBase::id), (Ids{"111", "112"}));
  // dynamic_cast to a reference throws std::bad_cast if the sound entry is not a
  // CData_EffectCateTable3.
  const auto& shower = dynamic_cast<const CData_EffectCateTable3&>(*sounds[0]);
  EXPECT_DOUBLE_EQ(shower.length, 2.5);
  EXPECT_EQ(shower.previewPath, EffectSoundPath("111"));
}

TEST_F(ContentCatalogsTest, StyleListsByKind) {
  // The kind picks the source. Kind 1 is the genre list at the given tempo, and kind 2 at tempo 4
  // gives the single genre Trot with bpm 140.
  catalogs_->RebuildStyleList(1, "2");
  Ids ids;
  for (const StyleListEntry& e : catalogs_->StyleList()) ids.push_back(e.style.styleId);
  EXPECT_EQ(ids, (Ids{"3", "2", "1", "13", "14", "4", "27"}));

  catalogs_->RebuildStyleList(2, "4");
  ASSERT_EQ(catalogs_->StyleList().size(), 1u);
  EXPECT_EQ(catalogs_->StyleList()[0].style.name, "Trot");
  EXPECT_EQ(catalogs_->StyleList()[0].style.bpm, 140);

  // Kind 3 lists remake files. Tempo and bpm come from each file's row: old.rbw keeps tempo 2 and
  // bpm 90, although tempo 4 was passed.
  catalogs_->RebuildStyleList(3, "4");
  ASSERT_EQ(catalogs_->StyleList().size(), 2u);
  const StyleListEntry& old = catalogs_->StyleList()[0];
  EXPECT_EQ(old.style.name, "old.rbw");
  EXPECT_EQ(old.style.tempoId, "2");
  EXPECT_EQ(old.style.bpm, 90);
  // The display texts hold the remake's name, colour, mark and genre columns in that order.
  EXPECT_EQ(old.displayTexts, (Ids{"Old remake", "0x9A9A9E", "", "Rock"}));

  // Kind 5 reads the given text, where \a ends a field and \x0E ends a row. The style name is
  // taken from the second field.
  catalogs_->RebuildStyleList(5, "2", "ev1.rbw\aSpring event\a\x0E" "lonely\a\x0E");
  ASSERT_EQ(catalogs_->StyleList().size(), 1u) << "rows with fewer than two columns are skipped";
  EXPECT_EQ(catalogs_->StyleList()[0].style.name, "Spring event");
}

}  // namespace
}  // namespace content
