/*
 * Unit tests for the song model. They check how track ids map to kinds, names and block-table
 * letters, and how the header clamps fade-out and master volume. They also cover how track and
 * item volumes combine into gains, who owns items and their playback state, how chord parts copy,
 * how items clone and dispatch sound resolution, and what clearing a document keeps. Each test
 * builds its objects directly with local doubles, so no loader or file is involved.
 */
#include <gtest/gtest.h>

#include <memory>

#include "song/CData_Code.h"
#include "song/CData_EffectSong.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_NormalTrack.h"
#include "song/CData_RecordSong.h"
#include "song/SongDocument.h"
#include "song/TrackKind.h"

namespace {

// Matching is by exact text, not by number. Ids outside the known list, including the empty id and
// "09" with its leading zero, fall to "general" with letter "S" and count as normal. Effect, gasa
// and record ids are not normal, and gasa and record have no block-table letter.
TEST(TrackKind, IdsMapToKindsNamesAndBlockTables) {
  struct Case {
    const char* id;
    const char* name;
    const char* letter;
    bool normal;
  };
  const Case cases[] = {
      {"10", "effect", "E", false}, {"15", "gasa", "", false},    {"17", "theme", "S", true},
      {"14", "record", "", false},  {"9", "drum", "D", true},     {"11", "vocal", "V", true},
      {"13", "rap", "R", true},     {"18", "fx_inst", "F", true}, {"12", "general", "S", true},
      {"1", "general", "S", true},  {"", "general", "S", true},   {"09", "general", "S", true},
  };
  for (const Case& c : cases) {
    // Tags every failure in the loop with the row's id, so a failing case can be told apart from
    // the others.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(song::TrackKindName(c.id), c.name);
    EXPECT_EQ(song::BlockTableLetter(c.id), c.letter);
    EXPECT_EQ(song::IsNormalTrackId(c.id), c.normal);
  }
}

TEST(TrackKind, TrackQueriesFollowTheId) {
  // The constructor takes the id, kind, volume, mute, solo and enabled flags. Text is used for
  // everything except the kind.
  CData_NormalTrack drum("9", 0, "1000", "0", "0", "1");
  EXPECT_TRUE(drum.IsDrum());
  EXPECT_FALSE(drum.IsEffect());
  EXPECT_EQ(drum.KindName(), "drum");
  CData_NormalTrack general("12", 0, "1000", "0", "0", "1");
  EXPECT_EQ(general.KindName(), "general");
  // Every kind query is false for a general id; only KindName tells it apart.
  EXPECT_FALSE(general.IsDrum() || general.IsVocal() || general.IsRap() || general.IsFxInst() ||
               general.IsTheme() || general.IsRecord() || general.IsGasa() || general.IsEffect());
}

// The expected values follow bars × beatsPerBar × 60000 / bpm. For 2 bars at 120 bpm that is
// 2×4×60000/120 = 4000. Bars are clamped to 0..8, so 12 gives 8 and 16000 ms, and −1 gives 0. At
// 90 bpm, 1 bar is 240000/90 = 2666.67, truncated. A bpm of 0 gives 0 ms.
TEST(SongHeader, FadeOutBarsAreClampedAndDeriveMilliseconds) {
  song::SongHeader header;
  header.style.bpm = 120;
  header.style.beatsPerBar = "4";
  EXPECT_EQ(header.SetFadeOutBars(2), 2);
  EXPECT_EQ(header.FadeOutMs(), 4000);
  EXPECT_EQ(header.SetFadeOutBars(12), 8);
  EXPECT_EQ(header.FadeOutMs(), 16000);
  EXPECT_EQ(header.SetFadeOutBars(-1), 0);
  EXPECT_EQ(header.FadeOutMs(), 0);
  header.style.bpm = 90;
  header.SetFadeOutBars(1);
  EXPECT_EQ(header.FadeOutMs(), 2666);  // 2666.67 truncated
  header.style.bpm = 0;
  header.SetFadeOutBars(3);
  EXPECT_EQ(header.FadeOutMs(), 0);
}

// A fresh header starts at 90 bpm, 8 bars per part and 4 beats per bar. An event number of "0" or
// an empty one is not an event song, while "7" is. Master volume is clamped to 0..1000.
TEST(SongHeader, InitialValuesAndEventSong) {
  song::SongHeader header;
  EXPECT_EQ(header.MasterVolume(), 1000);
  EXPECT_EQ(header.style.bpm, 90);
  EXPECT_EQ(header.style.barsPerPart, "8");
  EXPECT_EQ(header.style.beatsPerBar, "4");
  EXPECT_EQ(header.eventNo, "0");
  EXPECT_FALSE(header.IsEventSong());
  header.eventNo = "";
  EXPECT_FALSE(header.IsEventSong());
  header.eventNo = "7";
  EXPECT_TRUE(header.IsEventSong());
  header.SetMasterVolume(1500);
  EXPECT_EQ(header.MasterVolume(), 1000);
  header.SetMasterVolume(-4);
  EXPECT_EQ(header.MasterVolume(), 0);
}

// Any nonzero mute text mutes ("2" does), but solo is only set by "1". A volume of "1200" is
// clamped to 1000. Pan defaults to 63 and the fx id to −1.
TEST(CDataTrack, ConstructionParsesItsTextArguments) {
  CData_NormalTrack track("3", 0, "1200", "2", "1", "1");
  EXPECT_EQ(track.Volume(), 1000);
  EXPECT_TRUE(track.mute);
  EXPECT_TRUE(track.muteCopy);
  EXPECT_TRUE(track.solo);
  EXPECT_TRUE(track.enabled);
  EXPECT_EQ(track.pan, 63);
  EXPECT_EQ(track.fxId, -1);
  EXPECT_EQ(track.MasterVolume(), 1000);

  CData_NormalTrack quiet("3", 0, "250", "0", "2", "0");
  // Gain is volume/1000, so "250" gives 0.25.
  EXPECT_FLOAT_EQ(quiet.Gain(), 0.25f);
  EXPECT_FALSE(quiet.mute);
  EXPECT_FALSE(quiet.solo);  // only 1 solos
  EXPECT_FALSE(quiet.enabled);
}

// The expected gains follow track gain = volume/1000 × master/1000 and item gain = item
// volume/1000 × track gain. They are recomputed by AddItem and by every volume setter. With item
// volume 500: track 1000 gives 0.5; track 500 gives 0.25; then master 500 makes the track 0.25 and
// the item 0.125. A clamped SetVolume(1200) leaves the item's gain unchanged.
TEST(CDataTrack, VolumeClampsAndRecomputesItemGains) {
  CData_NormalTrack track("3", 0, "1000", "0", "0", "1");
  auto item = std::make_unique<CData_Song>("41");
  item->volume = 500;
  // AddItem takes ownership and returns a reference to the stored item, so the test can keep
  // reading it after the move.
  CData_Song& added = track.AddItem(std::move(item));
  EXPECT_FLOAT_EQ(added.gain, 0.5f);

  track.SetVolume(1200);
  EXPECT_EQ(track.Volume(), 1000);
  EXPECT_FLOAT_EQ(added.gain, 0.5f);
  track.SetVolume(500);
  EXPECT_FLOAT_EQ(track.Gain(), 0.5f);
  EXPECT_FLOAT_EQ(added.gain, 0.25f);
  track.SetMasterVolume(500);
  EXPECT_FLOAT_EQ(track.Gain(), 0.25f);
  EXPECT_FLOAT_EQ(added.gain, 0.125f);
  track.SetVolume(-3);
  EXPECT_EQ(track.Volume(), 0);
  EXPECT_FLOAT_EQ(added.gain, 0.0f);
}

// Adds one to the caller's counter when destroyed. This lets a test count how many playback states
// their owner freed. The counter must outlive the object.
class CountedPlayback : public song::PlaybackState {
 public:
  explicit CountedPlayback(int& destroyed) : destroyed_(destroyed) {}
  ~CountedPlayback() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// Knows only id "3". Its entry pointer is just the address of `marker`, compared for identity and
// never read as a table.
class FixedCatalog : public song::TrackCatalog {
 public:
  std::optional<song::TrackCatalogEntry> FindTrack(std::string_view trackId) const override {
    if (trackId != "3") return std::nullopt;
    return song::TrackCatalogEntry{reinterpret_cast<const CData_TrackTable*>(&marker), "Piano"};
  }
  int marker = 0;
};

// A track owns its items, and each item owns its playback state. Leaving the scope must therefore
// destroy all four states, including the effect item's. The catalog entry is only borrowed, and an
// id the catalog lacks leaves a null entry and an empty name.
TEST(CDataTrack, TrackOwnsItemsButNotItsCatalogEntry) {
  FixedCatalog catalog;
  int destroyed = 0;
  {
    auto track = std::make_unique<CData_NormalTrack>("3", 0, "1000", "0", "0", "1", &catalog);
    EXPECT_EQ(track->trackName, "Piano");
    EXPECT_EQ(track->catalogEntry, reinterpret_cast<const CData_TrackTable*>(&catalog.marker));
    for (int i = 0; i < 3; ++i) {
      auto item = std::make_unique<CData_Song>();
      item->playback = std::make_unique<CountedPlayback>(destroyed);
      track->AddItem(std::move(item));
    }
    track->AddItem(std::make_unique<CData_EffectSong>("5")).playback =
        std::make_unique<CountedPlayback>(destroyed);
  }
  EXPECT_EQ(destroyed, 4);
  // The entry is still the catalog's: reading it after the track is gone is fine.
  EXPECT_TRUE(catalog.FindTrack("3").has_value());

  CData_NormalTrack unknown("99", 0, "1000", "0", "0", "1", &catalog);
  EXPECT_EQ(unknown.catalogEntry, nullptr);
  EXPECT_EQ(unknown.trackName, "");
}

// Copy construction and assignment carry the id, text, both chords and the group. They reset
// `link` to null and `codeType` to empty, even when the target of an assignment had its own link.
TEST(CDataCode, CopyKeepsTheChordButNotLinkOrCodeType) {
  CData_Code chord("12", "C", "SP");
  chord.chord1 = "C";
  chord.chord2 = "Cmaj";
  chord.group = 4;
  int owner = 0;
  chord.link = &owner;

  CData_Code copy(chord);
  EXPECT_EQ(copy.codeId, "12");
  EXPECT_EQ(copy.chord1, "C");
  EXPECT_EQ(copy.chord2, "Cmaj");
  EXPECT_EQ(copy.group, 4);
  EXPECT_EQ(copy.codeText, "C");
  EXPECT_EQ(copy.link, nullptr);
  EXPECT_EQ(copy.codeType, "");

  CData_Code assigned("1", "x", "SP");
  assigned.link = &owner;
  assigned = chord;
  EXPECT_EQ(assigned.codeId, "12");
  EXPECT_EQ(assigned.link, nullptr);
  EXPECT_EQ(assigned.codeType, "");
}

TEST(CDataSong, ItemsStartEmptyAndCloneTheirSettings) {
  // A default item has block id "0", which counts as an empty slot. It starts with pan 63, fx id
  // −1 and unity gain.
  CData_Song item;
  EXPECT_EQ(item.blockId, "0");
  EXPECT_TRUE(item.IsEmptySlot());
  EXPECT_EQ(item.pan, 63);
  EXPECT_EQ(item.fxId, -1);
  EXPECT_FLOAT_EQ(item.gain, 1.0f);

  CData_RecordSong take;
  take.soundPath = "take1.wav";
  take.slotFileName = "user_1_guid";
  take.length = 12.5;
  take.position = 3000;
  // Clone keeps the dynamic type, so a record take copies back as a CData_RecordSong with its
  // path, slot name, length and position.
  auto copy = take.Clone();
  auto* copiedTake = dynamic_cast<CData_RecordSong*>(copy.get());
  ASSERT_NE(copiedTake, nullptr);
  EXPECT_EQ(copiedTake->soundPath, "take1.wav");
  EXPECT_EQ(copiedTake->slotFileName, "user_1_guid");
  EXPECT_DOUBLE_EQ(copiedTake->length, 12.5);
  EXPECT_EQ(copiedTake->position, 3000);

  // The effect item's constructor sets both the block id and the effect block id from one
  // argument.
  CData_EffectSong effect("77");
  EXPECT_EQ(effect.blockId, "77");
  EXPECT_EQ(effect.effectBlockId, "77");
}

// Appends a word for each resolve call, so the string shows both which handler ran and in what
// order.
class RecordingResolver : public song::ItemSoundResolver {
 public:
  void ResolveBlockItem(CData_Song&, const CData_Track&) override { calls += "block "; }
  void ResolveEffectItem(CData_EffectSong&, const CData_Track&) override { calls += "effect "; }
  void ResolveRecordItem(CData_RecordSong&, const CData_Track&) override { calls += "record "; }
  std::string calls;
};

// ResolveSound picks the handler from the item's own type, not from the track. Plain, effect and
// record items on one track reach block, effect and record in insertion order.
TEST(CDataSong, ResolveSoundDispatchesByItemKind) {
  CData_NormalTrack track("10", CData_Track::kEffectOrRecordKind, "1000", "0", "0", "1");
  track.AddItem(std::make_unique<CData_Song>("1"));
  track.AddItem(std::make_unique<CData_EffectSong>("2"));
  track.AddItem(std::make_unique<CData_RecordSong>());
  RecordingResolver resolver;
  for (auto& item : track.Items()) item->ResolveSound(resolver, track);
  EXPECT_EQ(resolver.calls, "block effect record ");
}

// ClearPartsAndTracks empties both lists but leaves the header as it was.
TEST(SongDocument, ClearRemovesPartsAndTracksButKeepsTheHeader) {
  song::SongDocument doc;
  doc.header.title = "kept";
  doc.AppendPart("1", "C", "");
  doc.tracks.push_back(
      std::make_unique<CData_GasaTrack>("15", CData_Track::kGasaKind, "1000", "0", "0", "1"));
  doc.ClearPartsAndTracks();
  EXPECT_TRUE(doc.parts.empty());
  EXPECT_TRUE(doc.tracks.empty());
  EXPECT_EQ(doc.header.title, "kept");
}

}  // namespace
