/*
 * Behaviour tests for SongTextLoader::LoadSongText, run against the in-memory doubles wired by
 * LoaderRig. Refused loads must show exactly one message and leave the document unchanged, which
 * is compared through DescribeSong. The tests cover version and service checks, header defaults
 * and clamping, part and track lists that end at the first gap, rows that are skipped or reported,
 * legacy effect sections, lyrics and record tracks, and protected blobs. Expected values are
 * traced from the INI-like input to the stored fields.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SongTestDoubles.h"
#include "platform/Text.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace {

using song::SongLoadStatus;
using testing::ElementsAre;

// A valid header: version 970, a padded title that the loader trims, style 14, tempo 4 (140 bpm in
// FakeContent), key 1 and service "QLN".
const std::string kGeneral =
    "[GENERAL]\r\nfile_version=970\r\nuserid=u1\r\ntitle=  Hello  \r\nstyleid=14\r\ntempoid=4\r\nkeyid=1\r\n"
    "servicename=QLN\r\n";

std::string WithGeneral(const std::string& rest) { return kGeneral + rest; }

// A song already in hand, to see what a refused load leaves behind.
song::SongDocument SongInHand() {
  song::SongDocument doc;
  songtest::FillHeader(doc, 2);
  songtest::AddInstrumentTrack(doc, "3", "1", "2", {"5", "6"});
  return doc;
}

// A missing version is treated as undecryptable data, while 969 is too old. A foreign service is
// refused only with the check on. A missing style id or one that is not a number gives the service
// error 1005/5000 naming the section and key.
TEST(LoadSongText, RefusalsAreShownAndLeaveTheSongInHand) {
  struct Case {
    const char* name;
    std::string text;
    SongLoadStatus status;
    const char* shown;
  };
  const Case cases[] = {
      {"no version", "[GENERAL]\r\nuserid=u\r\nstyleid=1\r\n", SongLoadStatus::NotDecryptable,
       "message 1015"},
      {"version 969", "[GENERAL]\r\nfile_version=969\r\nuserid=u\r\nstyleid=1\r\n",
       SongLoadStatus::OldVersion, "message 1015"},
      {"foreign service", "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\nservicename=SORA\r\n",
       SongLoadStatus::ForeignService, "message 1025"},
      {"no style", "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\n", SongLoadStatus::MissingStyleId,
       "error 1005 5000 sectionname=GENERAL, key=styleid"},
      {"style not a number", "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1 OR 1=1\r\n",
       SongLoadStatus::MissingStyleId, "error 1005 5000 sectionname=GENERAL, key=styleid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    songtest::LoaderRig rig;
    song::SongDocument doc = SongInHand();
    const std::string before = songtest::DescribeSong(doc);
    EXPECT_EQ(rig.Load(doc, c.text, song::ServiceCheck::On), c.status);
    EXPECT_THAT(rig.messages.shown, ElementsAre(c.shown));
    // The song in hand must match its description from before the load in every field.
    EXPECT_EQ(songtest::DescribeSong(doc), before);
  }
}

// A leading "0." is removed before the version is compared, and 970 is the lowest accepted
// version. An empty service name is accepted on site "QLN" but not on "QLNENG". Permission flag 4
// lets any service load.
TEST(LoadSongText, VersionsAndServiceNames) {
  struct Case {
    const char* version;
    const char* service;
    const char* site;
    int flags;
    SongLoadStatus status;
  };
  const Case cases[] = {
      {"0.970", "QLN", "QLN", 0, SongLoadStatus::Loaded},  // "0." is removed
      {"971", "QLN", "QLN", 0, SongLoadStatus::Loaded},
      {"0.969", "QLN", "QLN", 0, SongLoadStatus::OldVersion},
      {"970", "", "QLN", 0, SongLoadStatus::Loaded},  // QLN takes songs without a service name
      {"970", "", "QLNENG", 0, SongLoadStatus::ForeignService},
      {"970", "QLN", "QLNENG", 4, SongLoadStatus::Loaded},  // any service allowed
      {"970", "QLNENG", "QLNENG", 0, SongLoadStatus::Loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.service + " " + c.site);
    songtest::LoaderRig rig;
    rig.session.site.siteCode = c.site;
    rig.session.site.permissionFlags = c.flags;
    song::SongDocument doc;
    const std::string text = std::string("[GENERAL]\r\nfile_version=") + c.version +
                             "\r\nuserid=u\r\nstyleid=1\r\nservicename=" + c.service + "\r\n";
    EXPECT_EQ(rig.Load(doc, text, song::ServiceCheck::On), c.status);
  }
  // Without the service check a foreign song loads.
  songtest::LoaderRig rig;
  rig.session.site.siteCode = "QLNENG";
  song::SongDocument doc;
  EXPECT_EQ(rig.Load(doc, "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\n"),
            SongLoadStatus::Loaded);
}

// A song made without a login has no owner; it reads like any other, and the
// song keeps its own (logged-in) owner whatever the text names.
TEST(LoadSongText, AnOwnerIsNeitherNeededNorTaken) {
  // Whether the owner line is empty, missing or names someone else, the load succeeds without a
  // message. The document keeps its own user id.
  for (const std::string owner : {"userid=\r\n", "", "userid=someone\r\n"}) {
    SCOPED_TRACE(owner);
    songtest::LoaderRig rig;
    song::SongDocument doc;
    doc.header.userId = "me";
    const std::string text =
        "[GENERAL]\r\nfile_version=970\r\n" + owner + "title=Mine\r\nstyleid=1\r\n[CODE]\r\ncodeid1=3\r\n";
    EXPECT_EQ(rig.Load(doc, text, song::ServiceCheck::On), SongLoadStatus::Loaded);
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(doc.header.title, "Mine");
    EXPECT_EQ(doc.parts.size(), 1u);
    EXPECT_EQ(doc.header.userId, "me");
  }
}

// A missing fadeout_time keeps the current 3 bars but recomputes the milliseconds from the new
// bpm: 3×4×60000/140 = 5142. The effect fade-out is kept too, but a missing master DSP id is reset
// to empty.
TEST(LoadSongText, GeneralValuesAndTheirDefaults) {
  songtest::LoaderRig rig;
  song::SongDocument doc;
  doc.header.SetFadeOutBars(3);
  doc.header.SetEffectFadeOutSec(2.0);
  doc.header.masterDspId = "9";
  ASSERT_EQ(rig.Load(doc, kGeneral), SongLoadStatus::Loaded);
  const song::SongHeader& h = doc.header;
  EXPECT_EQ(h.title, "Hello");
  EXPECT_EQ(h.style.styleId, "14");
  EXPECT_EQ(h.MasterVolume(), 1000);
  EXPECT_EQ(h.style.tempoId, "4");
  EXPECT_EQ(h.style.bpm, 140);
  EXPECT_EQ(h.style.keyId, "1");
  EXPECT_EQ(h.FadeOutBars(), 3);  // missing: the current length stays
  EXPECT_EQ(h.FadeOutMs(), 3 * 4 * 60000 / 140);
  EXPECT_DOUBLE_EQ(h.EffectFadeOutSec(), 2.0);
  EXPECT_EQ(h.masterDspId, "");
  EXPECT_EQ(h.eventNo, "");
  // Opens the dialog, then shows the trimmed title, the key id with its name from FakeContent and
  // the fade-out bars, then closes.
  EXPECT_THAT(rig.view.events, ElementsAre("open", "title Hello", "key 1 D", "fadeout 3", "close"));

  // Master volume 1400 is clamped to 1000 and fade-out 12 to 8 bars. effect_fade_out 4000 becomes
  // 4.0 seconds. The non-numeric tempo and the missing key both fall to "2", giving 90 bpm. Event
  // number "5;drop" is not a number and becomes empty, while track_delete is kept as text.
  songtest::LoaderRig rig2;
  song::SongDocument doc2;
  ASSERT_EQ(rig2.Load(doc2,
                      "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\nmastervolume=1400\r\n"
                      "fadeout_time=12\r\neffect_fadeout_time=4000\r\ntempoid=x\r\nevent_no=5;drop\r\n"
                      "track_delete=OFF\r\n"),
            SongLoadStatus::Loaded);
  EXPECT_EQ(doc2.header.MasterVolume(), 1000);
  EXPECT_EQ(doc2.header.FadeOutBars(), 8);
  EXPECT_DOUBLE_EQ(doc2.header.EffectFadeOutSec(), 4.0);
  EXPECT_EQ(doc2.header.style.tempoId, "2");
  EXPECT_EQ(doc2.header.style.keyId, "2");
  EXPECT_EQ(doc2.header.style.bpm, 90);
  EXPECT_EQ(doc2.header.eventNo, "");
  EXPECT_EQ(doc2.header.trackDelete, "OFF");
}

// A placeholder title is replaced only when the site option is "1".
TEST(LoadSongText, PlaceholderTitleIsReplacedOnlyWhereTheSiteAsks) {
  const std::string text = std::string("[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\ntitle=") +
                           song::kPlaceholderTitle + "\r\n";
  for (const char* option : {"1", "0"}) {
    songtest::LoaderRig rig;
    rig.session.site.siteOption = option;
    song::SongDocument doc;
    ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
    EXPECT_EQ(doc.header.title,
              std::string(option) == "1" ? song::kPlaceholderTitleReplacement : song::kPlaceholderTitle);
  }
}

// The parts list stops at the empty codeid3, so codeid4 is never read, and the non-numeric "x'"
// becomes "0". Empty track values take defaults: volume and master volume 1000, pan 64, fx id 0,
// name "no name". Items are capped at the part count, so block "3" is dropped.
TEST(LoadSongText, PartsAndNormalTrackDefaults) {
  songtest::LoaderRig rig;
  song::SongDocument doc = SongInHand();
  const std::string text = WithGeneral(
      "[CODE]\r\ncodeid1=4\r\ncodetext1=Am\r\ncodeid2=x'\r\ncodeid3=\r\ncodeid4=9\r\n"
      "[TRACK1]\r\ntrackid=3\r\ntrackvariationid=21\r\ntoneid=210\r\nvolume=\r\npan=\r\nmastervolume=\r\n"
      "songids=1,0,3\r\nsongvolume=10,20\r\n");
  ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
  ASSERT_EQ(doc.parts.size(), 2u);  // the list ends at the first empty code id
  EXPECT_EQ(doc.parts[0]->codeText, "Am");
  EXPECT_EQ(doc.parts[1]->codeId, "0");  // not a number
  ASSERT_EQ(doc.tracks.size(), 1u);
  const auto& track = static_cast<const CData_NormalTrack&>(*doc.tracks[0]);
  EXPECT_EQ(track.Volume(), 1000);
  EXPECT_EQ(track.pan, 64);
  EXPECT_EQ(track.MasterVolume(), 1000);
  EXPECT_FALSE(track.mute);
  EXPECT_FALSE(track.solo);
  EXPECT_EQ(track.fxId, 0);
  EXPECT_EQ(track.trackName, "no name");
  ASSERT_EQ(track.Items().size(), 2u) << "one item per part: the third id has no part";
  EXPECT_EQ(track.Items()[1]->blockId, "0");
  EXPECT_EQ(track.Items()[0]->volume, 10);
  EXPECT_EQ(track.Items()[1]->volume, 20);
  // Variation, then tone, then each block is looked up. Block "0", an empty slot, is not looked
  // up.
  EXPECT_THAT(rig.content.calls, ElementsAre("variation 3 21", "tone 3 21 210", "block 3 210 1"));
}

// The million ids are cut to the two parts. Item volumes are clamped to 0..1000 (−5 gives 0,
// 2000000 gives 1000), and master volumes too (1001 gives 1000, 999 stays). The effect item's
// volume is also clamped, to 1000.
TEST(LoadSongText, CraftedListsAndVolumesStayWithinTheSong) {
  // A million block ids for two parts, and gains far beyond unity.
  std::string ids = "1";
  for (int i = 0; i < 1000000; ++i) ids += ",1";
  songtest::LoaderRig rig;
  song::SongDocument doc;
  const std::string text = WithGeneral(
      "mastervolume=99999\r\n[CODE]\r\ncodeid1=4\r\ncodeid2=4\r\n"
      "[TRACK1]\r\ntrackid=3\r\ntrackvariationid=21\r\ntoneid=210\r\nmastervolume=5000000\r\n"
      "songids=" + ids + "\r\nsongvolume=-5,2000000\r\nsongmastervolume=1001,999\r\n"
      "[EFFECTTRACK0]\r\nvolume=500\r\nid1=7\r\npos1=1\r\neffectitemvolume1=123456\r\n");
  ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
  EXPECT_EQ(doc.header.MasterVolume(), 1000);
  ASSERT_EQ(doc.tracks.size(), 2u);
  const CData_Track& track = *doc.tracks[0];
  ASSERT_EQ(track.Items().size(), 2u);
  EXPECT_EQ(track.MasterVolume(), 1000);
  EXPECT_EQ(track.Items()[0]->volume, 0);
  EXPECT_EQ(track.Items()[1]->volume, 1000);
  EXPECT_EQ(track.Items()[0]->masterVolume, 1000);
  EXPECT_EQ(track.Items()[1]->masterVolume, 999);
  ASSERT_EQ(doc.tracks[1]->Items().size(), 1u);
  EXPECT_EQ(doc.tracks[1]->Items()[0]->volume, 1000);
  EXPECT_LE(rig.content.calls.size(), 4u) << "only the blocks of the parts are looked up";
}

// Names id "3" "Piano" but gives no table entry; any other id is unknown.
class PianoCatalog : public song::TrackCatalog {
 public:
  std::optional<song::TrackCatalogEntry> FindTrack(std::string_view trackId) const override {
    if (trackId != "3") return std::nullopt;
    return song::TrackCatalogEntry{nullptr, "Piano"};
  }
};

// The builder is given this catalog. Id "3" takes the catalog's name with no trackname key, and
// the unknown id "4" keeps the text's "Strings".
TEST(LoadSongText, TracksTakeTheCatalogNameBeforeTheTextsName) {
  PianoCatalog catalog;
  songtest::FakeContent content;
  song::DocumentSongBuilder builder(&catalog);
  song::SongView view;
  songtest::RecordingMessages messages;
  songtest::FixedSession session;
  song::SongTextLoader loader(song::SongLoadServices{content, builder, view, messages, session});
  song::SongDocument doc;
  ASSERT_EQ(loader.LoadSongText(doc,
                                WithGeneral("[TRACK1]\r\ntrackid=3\r\ntrackvariationid=1\r\ntoneid=2\r\n"
                                            "[TRACK2]\r\ntrackid=4\r\ntrackvariationid=1\r\ntoneid=2\r\n"
                                            "trackname=Strings\r\n"),
                                song::SongDataForm::Text, song::ServiceCheck::Off),
            SongLoadStatus::Loaded);
  ASSERT_EQ(doc.tracks.size(), 2u);
  EXPECT_EQ(doc.tracks[0]->trackName, "Piano");
  EXPECT_EQ(doc.tracks[1]->trackName, "Strings");
}

// TRACK1 has no trackid, which ends the list, so the valid TRACK2 is never read.
TEST(LoadSongText, TrackListEndsAtTheFirstSectionWithoutTrackId) {
  songtest::LoaderRig rig;
  song::SongDocument doc;
  ASSERT_EQ(rig.Load(doc, WithGeneral("[TRACK1]\r\ntrackvariationid=1\r\ntoneid=2\r\n"
                                      "[TRACK2]\r\ntrackid=3\r\ntrackvariationid=1\r\ntoneid=2\r\n")),
            SongLoadStatus::Loaded);
  EXPECT_TRUE(doc.tracks.empty());
}

// Only an empty variation or tone is reported; the other bad rows are dropped without a message.
// Row 9 loads even with the empty middle entry in "0,,5".
TEST(LoadSongText, InvalidTracksAreSkipped) {
  songtest::LoaderRig rig;
  rig.content.missingVariations = {"66"};
  rig.content.missingTones = {"77"};
  rig.content.missingBlocks = {"88"};
  song::SongDocument doc;
  const std::string track = "[TRACK%d]\r\ntrackid=%s\r\ntrackvariationid=%s\r\ntoneid=%s\r\nsongids=%s\r\n";
  // Three parts, so every id in the lists below belongs to one.
  std::string text = kGeneral + "[CODE]\r\ncodeid1=1\r\ncodeid2=1\r\ncodeid3=1\r\n";
  const char* rows[][4] = {
      {"3", "", "2", ""},       // 1: no variation: reported
      {"3", "1", "", ""},       // 2: no tone: reported
      {"3", "66", "2", ""},     // 3: unknown variation
      {"3", "1", "77", ""},     // 4: unknown tone
      {"3", "1", "2", "5,88"},  // 5: unknown block
      {"3", "1", "2", "5,x"},   // 6: block id not a number
      {"3 ", "1", "2", ""},     // 7: track id not a number
      {"15", "1", "2", ""},     // 8: a lyrics id has no place in a TRACK section
      {"9", "1", "2", "0,,5"},  // 9: fine
  };
  int n = 0;
  // Fills the section number and the four fields of each row into the printf-style template.
  for (auto& row : rows) text += platform::Format(track.c_str(), ++n, row[0], row[1], row[2], row[3]);
  ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
  ASSERT_EQ(doc.tracks.size(), 1u);
  EXPECT_EQ(doc.tracks[0]->TrackId(), "9");
  EXPECT_THAT(rig.messages.shown, ElementsAre("error 1005 5000 sectionname=TRACK1, key=trackvariationid",
                                              "error 1005 5000 sectionname=TRACK2, key=toneid"));
}

// The unnumbered legacy section comes first, and a blank name takes the default. Effect positions
// are seconds turned into milliseconds: 0.5 gives 500, and 1.2345 gives 1234, truncated.
// EFFECTTRACK1's empty volume ends the numbered list, so EFFECTTRACK2 is never read. Within a
// track, id2 is skipped, while pos3 being empty ends the items with a report.
TEST(LoadSongText, EffectTracksIncludingTheLegacySection) {
  songtest::LoaderRig rig;
  song::SongDocument doc;
  const std::string text = WithGeneral(
      "[EFFECTTRACK]\r\nvolume=500\r\ntrackname=  \r\nid1=3\r\npos1=0.5\r\n"
      "[EFFECTTRACK0]\r\nvolume=600\r\nmute=1\r\ntrackname=Bangs\r\ntrackfxid=4\r\n"
      "id1=7\r\npos1=1.2345\r\neffectitemvolume1=250\r\nid2=x\r\npos2=1\r\nid3=8\r\npos3=\r\nid4=9\r\npos4="
      "3\r\n"
      "[EFFECTTRACK1]\r\nvolume=\r\n[EFFECTTRACK2]\r\nvolume=100\r\n");
  ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
  ASSERT_EQ(doc.tracks.size(), 2u);
  const CData_Track& legacy = *doc.tracks[0];
  EXPECT_EQ(legacy.trackName, song::kDefaultEffectTrackName);
  EXPECT_EQ(legacy.Volume(), 500);
  ASSERT_EQ(legacy.Items().size(), 1u);
  EXPECT_EQ(legacy.Items()[0]->position, 500);
  const CData_Track& bangs = *doc.tracks[1];
  EXPECT_TRUE(bangs.mute);
  EXPECT_EQ(bangs.fxId, 4);
  EXPECT_EQ(bangs.kind, CData_Track::kEffectOrRecordKind);
  ASSERT_EQ(bangs.Items().size(), 1u);  // id2 not a number; pos3 empty ends the items
  EXPECT_EQ(bangs.Items()[0]->position, 1234);
  EXPECT_EQ(bangs.Items()[0]->volume, 250);
  EXPECT_THAT(rig.messages.shown, ElementsAre("error 1005 5000 sectionname=EFFECTTRACK0, key=pos3"));
}

// The escaped "\n" in the lyrics becomes CRLF, and only the first gasa section makes a track.
// Record positions are taken as milliseconds and truncated (1500.9 gives 1500). The first filename
// wins over the repeated key, and mono is 1 when not given. RECORDTRACK2's empty volume ends the
// record list.
TEST(LoadSongText, LyricsAndRecordTracks) {
  songtest::LoaderRig rig;
  song::SongDocument doc;
  const std::string text = WithGeneral(
      "[GASATRACK1]\r\ntrackid=15\r\ntrackname=Words\r\ngasa=a\\nb\\n\r\n"
      "[GASATRACK2]\r\ntrackid=15\r\ngasa=second lyrics track\r\n"
      "[RECORDTRACK1]\r\nvolume=800\r\nfilename=t.wav\r\ntime=2.5\r\npos=1500.9\r\nfilename=other.wav\r\n"
      "[RECORDTRACK2]\r\nvolume=\r\n[RECORDTRACK3]\r\nvolume=700\r\n");
  ASSERT_EQ(rig.Load(doc, text), SongLoadStatus::Loaded);
  ASSERT_EQ(doc.tracks.size(), 2u);  // one lyrics track only, one record track
  const auto& gasa = dynamic_cast<const CData_GasaTrack&>(*doc.tracks[0]);
  EXPECT_EQ(gasa.lyrics, "a\r\nb\r\n");
  EXPECT_EQ(gasa.kind, CData_Track::kGasaKind);
  const CData_Track& record = *doc.tracks[1];
  EXPECT_EQ(record.Volume(), 800);
  ASSERT_EQ(record.Items().size(), 1u);
  const auto& take = dynamic_cast<const CData_RecordSong&>(*record.Items()[0]);
  EXPECT_EQ(take.soundPath, "t.wav");
  EXPECT_DOUBLE_EQ(take.length, 2.5);
  EXPECT_EQ(take.position, 1500);
  EXPECT_EQ(take.mono, 1);
}

TEST(LoadSongText, ProtectedDataIsDecryptedOnlyWhereAllowed) {
  song::SongDocument original;
  songtest::FillHeader(original, 1);
  // Builds the text for the document and protects it with the default phrase.
  const std::string blob = song::ProtectSongText(song::BuildSongText(original, {}));

  songtest::LoaderRig rig;
  song::SongDocument doc;
  EXPECT_EQ(rig.Load(doc, blob), SongLoadStatus::Loaded);
  EXPECT_EQ(doc.header.title, "My Song");

  song::SongDocument plainOnly;
  // Read only as text, the encrypted blob yields no usable version, and the load reports
  // OldVersion.
  EXPECT_EQ(rig.loader.LoadSongText(plainOnly, blob, song::SongDataForm::Text, song::ServiceCheck::Off),
            SongLoadStatus::OldVersion);

  std::string damaged = blob;
  // Flipping one bit in the middle makes the digest check fail, so the blob cannot be decrypted.
  damaged[damaged.size() / 2] ^= 1;
  EXPECT_EQ(rig.Load(doc, damaged), SongLoadStatus::NotDecryptable);
}

}  // namespace
