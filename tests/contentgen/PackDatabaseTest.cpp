// The test pack's databases and manifest: every table and column, ids that
// agree with each other, blocks that resolve to packages, the event key.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AudioAnalysis.h"
#include "content/ContentDb.h"
#include "content/ContentSchema.h"
#include "content/CppSQLite3DB.h"
#include "content/SoundNames.h"
#include "content/SoundPackageCipher.h"
#include "contentgen/LyricsLibrary.h"
#include "contentgen/ManifestRenderer.h"
#include "contentgen/PackBuilder.h"
#include "contentgen/PackManifest.h"
#include "song/SongProtection.h"
#include "song/SongTextValue.h"

namespace contentgen {
namespace {

namespace fs = std::filesystem;

// Builds one content pack for the whole suite and opens its pattern.dat, so the tests share it
// through static members. SetUpTestSuite must run before any test uses dir_ or db_.
class PackDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name keeps test processes that run at the same time from
    // building into one folder. The path lives on the heap because it is a static member that is
    // set at run time.
    dir_ = new fs::path(fs::temp_directory_path() / ("contentgen_test_" + std::to_string(getpid())));
    // Clears anything left by an earlier run that had the same process id.
    fs::remove_all(*dir_);
    PackBuildOptions options = TestPackOptions();
    // No audio is rendered up front; the ManifestRenderer test relies on packages the pack has not
    // rendered yet.
    options.prerender = PrerenderMode::None;
    std::string error;
    // An ASSERT in SetUpTestSuite only returns from setup, so a failed build shows up as failures
    // in every test that reads the pack.
    ASSERT_TRUE(BuildContentPack(*dir_ / "a", options, nullptr, &error)) << error;
    // The database is opened read-only because the tests only ever read it.
    ASSERT_EQ(sqlite3_open_v2((*dir_ / "a" / "pattern.dat").c_str(), &db_, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
  }
  // The database handle is closed before its file's folder is deleted.
  static void TearDownTestSuite() {
    sqlite3_close(db_);
    fs::remove_all(*dir_);
    delete dir_;
  }

  // Runs one statement and returns each row as strings, with SQL NULL turned into "". If prepare
  // fails, the failure is recorded, st stays null, no rows come back and finalize is given null,
  // which sqlite ignores.
  static std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    // Stepping stops at SQLITE_DONE or at any error, so a step error just ends the rows.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = sqlite3_column_text(st, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }
  // Reads the first cell of the first row as an integer. A query with no rows makes at() throw,
  // and a NULL cell reads as "", which makes stoll throw. For example, MIN over an empty table
  // would throw.
  static long long Count(const std::string& sql) { return std::stoll(Query(sql).at(0).at(0)); }

  static fs::path* dir_;
  static sqlite3* db_;
};

// Both are null until SetUpTestSuite fills them in.
fs::path* PackDatabase::dir_ = nullptr;
sqlite3* PackDatabase::db_ = nullptr;

TEST_F(PackDatabase, EveryTableAndColumnIsPresentAndFilled) {
  for (const auto& table : content::ContentTables()) {
    std::string columns;
    // Builds the list "A, B, C"; the empty check keeps a separator off the front.
    for (const auto& c : table.columns) columns += (columns.empty() ? "" : ", ") + std::string(c.name);
    const std::string name(table.name);
    // Reading every schema column proves they exist.
    Query("SELECT " + columns + " FROM " + name + " LIMIT 1");
    // Only these two tables may have no rows in the test pack.
    const bool mayBeEmpty = name == "SONGPARAMV" || name == "SONGPARAMR";
    if (!mayBeEmpty) {
      EXPECT_GT(Count("SELECT COUNT(*) FROM " + name), 0) << name;
    }
  }
}

TEST_F(PackDatabase, TracksGenresAndChordsFollowTheirFixedIds) {
  // Nine fixed track ids; 16 is not among them, and all nine must be present.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACK WHERE ID IN (9, 10, 11, 12, 13, 14, 15, 17, 18)"), 9);
  EXPECT_EQ(Query("SELECT ENG FROM TRACK WHERE ID = 9")[0][0], "Drums");
  // Any GENRE_ID outside 1 to 14 and 27 counts as a failure.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GENRE WHERE GENRE_ID NOT IN (1,2,3,4,5,6,7,8,9,10,11,12,13,14,27)"),
            0);
  // Each of the three match groups must cover all 36 chords.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CHORD"), 36);
  for (int group = 1; group <= 3; ++group) {
    EXPECT_EQ(
        Count("SELECT COUNT(DISTINCT CURRENTID) FROM MUBOTCHORD WHERE MATCHGROUP = " + std::to_string(group)),
        36);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM MUBOT WHERE MATCH_VALUE NOT IN ('A', 'B', 'C')"), 0);
  // The left join with IS NULL picks out MUBOT rows whose variation is missing, or belongs to
  // another track.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM MUBOT M LEFT JOIN TRACKVARIATION T ON T.ID = M.TRACKVARI_ID AND "
                  "T.TRACK_ID = M.TRACK_ID WHERE T.ID IS NULL"),
            0);
  // The special effect-instrument variations exist at the default tempo.
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM TRACKVARIATION WHERE TRACK_ID = 18 AND ID IN (1080, 1082) AND TEMPOID = 2"),
      2);
  // Drum variations hang under drum sets of their tempo; themes link real variations.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACKVARIATION V LEFT JOIN TRACK_DRUM D ON D.ID = V.PARENT_ID AND "
                  "D.TRACK_ID = 9 AND D.TEMPO_ID = V.TEMPOID WHERE V.TRACK_ID = 9 AND D.ID IS NULL"),
            0);
  // Track 17 also has drum sets, not only track 9.
  EXPECT_GT(Count("SELECT COUNT(*) FROM TRACK_DRUM WHERE TRACK_ID = 17"), 0);
  // Every theme link must name a variation that exists under the linked track.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM THEME_TRACKVARIATION_LINK L LEFT JOIN TRACKVARIATION V ON V.ID = "
                  "L.REF_ID AND V.TRACK_ID = L.REF_TRACKID WHERE V.ID IS NULL"),
            0);
  // Presets: master and track kinds, each with units.
  EXPECT_GT(Count("SELECT COUNT(*) FROM PRESET WHERE PRESET_TYPE = 'M'"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM PRESET WHERE PRESET_TYPE = 'T'"), 0);
  // A preset passes only if at least one DSPPRESET row links it to an existing DSP row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PRESET P WHERE NOT EXISTS (SELECT 1 FROM DSPPRESET D JOIN DSP ON "
                  "DSP.DSPID = D.DSPID WHERE D.PRESETID = P.PRESETID)"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DSP WHERE DSPTYPE NOT BETWEEN 1 AND 12"), 0);
}

// SORTNUM % 1000 must be 1 to 4, so 2003 passes and 2005 fails. This matches the limit of at most
// four tones per variation.
TEST_F(PackDatabase, TonesAreNumberedAndShareTimbresAcrossVariations) {
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TONE WHERE SORTNUM % 1000 < 1 OR SORTNUM % 1000 > 4"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT PARENT_ID, COUNT(*) N FROM TONE GROUP BY PARENT_ID HAVING N "
                  "< 1 OR N > 4)"),
            0);
  // The same timbre in two variations of one track carries one TONE_ID.
  EXPECT_GT(Count("SELECT COUNT(*) FROM (SELECT TRACK_ID, TONE_ID FROM TONE GROUP BY TRACK_ID, TONE_ID "
                  "HAVING COUNT(DISTINCT PARENT_ID) > 1)"),
            0);
  // Every visible variation offers tones, every tone blocks.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACKVARIATION V WHERE NOT EXISTS (SELECT 1 FROM TONE T WHERE "
                  "T.PARENT_ID = V.ID AND T.TRACK_ID = V.TRACK_ID)"),
            0);
}

// Checks chord coverage, the REF_ID rules and that each block with audio has a recipe in the
// manifest.
TEST_F(PackDatabase, BlocksCoverEveryChordAndResolveToPackages) {
  // Chord families: every tone has blocks for all 36 chords; the others chord 0.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT PARENT_ID FROM SONGPARAMS GROUP BY PARENT_ID HAVING "
                  "COUNT(DISTINCT CHORD_ID) <> 36)"),
            0);
  // Drum blocks are not split by chord.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SONGPARAMD WHERE CHORD_ID <> 0"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SONGPARAMF WHERE CHORD_ID <> 0"), 0);
  // Several blocks per cell, and a pickup where one is musical.
  EXPECT_EQ(Count("SELECT MIN(N) FROM (SELECT COUNT(*) N FROM SONGPARAMD GROUP BY PARENT_ID, CHORD_ID)"), 6);
  // At least one tone block has a pickup.
  EXPECT_GT(Count("SELECT COUNT(*) FROM SONGPARAMS WHERE PREPLAY = 1"), 0);
  // REF_IDs point at a block of the same table that has audio of its own.
  for (const char* table : {"SONGPARAMS", "SONGPARAMD", "SONGPARAMF"}) {
    const std::string t = table;
    // A referring block must point at a row of its own table whose REF_ID is 0, so references are
    // only ever one level deep.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " B WHERE REF_ID <> 0 AND NOT EXISTS (SELECT 1 FROM " + t +
                    " R WHERE R.ID = B.REF_ID AND R.REF_ID = 0)"),
              0)
        << t;
  }
  std::string error;
  // Loads the manifest that BuildContentPack wrote beside the databases.
  const auto manifest = PackManifest::Load(*dir_ / "a" / kManifestFileName, &error);
  ASSERT_TRUE(manifest) << error;
  // Maps each block table to the letter that BlockSoundPath uses in the package name.
  const std::map<std::string, std::string> letters = {{"SONGPARAMS", "S"},
                                                      {"SONGPARAMD", "D"},
                                                      {"SONGPARAMV", "V"},
                                                      {"SONGPARAMR", "R"},
                                                      {"SONGPARAMF", "F"}};
  size_t checked = 0;
  for (const auto& [table, letter] : letters) {
    // Yields the id of the block whose audio is actually played: its own ID when REF_ID is 0,
    // otherwise the referenced one. DISTINCT asks for each package only once.
    for (const auto& row :
         Query("SELECT DISTINCT CASE WHEN REF_ID = 0 THEN ID ELSE REF_ID END FROM " + table)) {
      const auto recipe =
          manifest->Find("qlnnew/" + content::BlockSoundPath(std::to_string(std::stoll(row[0])), letter));
      // Every such block must have a recipe under the qlnnew/ prefix.
      ASSERT_TRUE(recipe) << table << " " << row[0];
      ++checked;
    }
  }
  // More than 1000 lookups shows the loops walked real data and did not pass over empty tables.
  EXPECT_GT(checked, 1000u);
  // Effect blocks resolve under their own path scheme, also under the qlnnew/ prefix.
  for (const auto& row : Query("SELECT ID FROM EFFECTBLOCK")) {
    EXPECT_TRUE(manifest->Find("qlnnew/" + content::EffectSoundPath(std::to_string(std::stoll(row[0])))))
        << row[0];
  }
  // Presong packages are looked up without the qlnnew/ prefix, one by style name and one by style
  // and tempo.
  EXPECT_TRUE(manifest->Find(content::PresongPath("Rock", content::PresongKind::Style)));
  EXPECT_TRUE(manifest->Find(content::PresongPath("Rock_140", content::PresongKind::Tempo)));
}

// Declared here because the tests below use it before it is defined.
std::string ReadFile(const fs::path& path);

// The reference service renders a package the pack has not rendered yet by
// its stream-server name.
TEST_F(PackDatabase, ManifestRendererRendersAPackageByItsServedName) {
  std::string error;
  auto renderer = ManifestRenderer::Create(*dir_ / "a", &error);
  ASSERT_TRUE(renderer) << error;
  // The test pack must hold exactly one effect named Laser.
  const auto effect = Query("SELECT ID FROM EFFECTBLOCK WHERE ENG = 'Laser'");
  ASSERT_EQ(effect.size(), 1u);
  const std::string name = content::EffectSoundPath(effect[0][0]);
  // Knows covers both effect names and presong names.
  EXPECT_TRUE(renderer->Knows(name));
  EXPECT_TRUE(renderer->Knows(content::PresongPath("Rock", content::PresongKind::Style)));
  EXPECT_FALSE(renderer->Knows("1/2/00000000000000000000000000000000.rbf"));
  // A name that is not in the manifest is neither known nor rendered.
  EXPECT_FALSE(renderer->Render("1/2/00000000000000000000000000000000.rbf", error));
  const auto package = renderer->Render(name, error);
  ASSERT_TRUE(package) << error;
  // Deciphers and decodes the package the way the program reads it.
  const auto audio = test::DecodeAudio(*content::DecipherSoundPackage(*package));
  EXPECT_EQ(audio.channels, 2);
  // Expects about one second of audio: a tolerance of 0.01 s is 441 frames at 44100 frames per
  // second.
  EXPECT_NEAR(audio.Frames() / 44100.0, 1.0, 0.01);
  // A renderer cannot be created over a folder that holds no pack.
  EXPECT_FALSE(ManifestRenderer::Create(*dir_ / "missing", &error));
}

TEST_F(PackDatabase, EventDatabasePassesTheKeyCheckAndReusesContentAudio) {
  CppSQLite3DB db;
  db.open((*dir_ / "a" / "pattern.dat").string().c_str());
  // With the default suffix, the event database passes the key check and is attached.
  EXPECT_TRUE(content::AttachEventDatabase(db, (*dir_ / "a" / "event.dat").string()));
  CppSQLite3DB other;
  other.open((*dir_ / "a" / "pattern.dat").string().c_str());
  // The same file fails the check when a different suffix is passed.
  EXPECT_FALSE(content::AttachEventDatabase(other, (*dir_ / "a" / "event.dat").string(), "_ANOTHER_SUFFIX"));

  sqlite3* event = nullptr;
  ASSERT_EQ(sqlite3_open_v2((*dir_ / "a" / "event.dat").c_str(), &event, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  // The content database is attached as schema content. Unqualified names still resolve to
  // event.dat's own tables, because sqlite searches main before attached schemas.
  const std::string attach = "ATTACH DATABASE '" + (*dir_ / "a" / "pattern.dat").string() + "' AS content";
  ASSERT_EQ(sqlite3_exec(event, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Returns -1 when prepare or step fails, so a broken query fails the comparisons that follow.
  auto count = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(event, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    long long n = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  EXPECT_GT(count("SELECT COUNT(*) FROM TRACKVARIATION"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM SONGPARAMS"), 0);
  // Every event block must point at a content block that has its own audio, so event blocks add no
  // new audio. An event row with REF_ID 0 fails this check.
  EXPECT_EQ(count("SELECT COUNT(*) FROM SONGPARAMS E WHERE NOT EXISTS (SELECT 1 FROM content.SONGPARAMS C "
                  "WHERE C.ID = E.REF_ID AND C.REF_ID = 0)"),
            0);
  // Event variation ids must not collide with ids in the content database.
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRACKVARIATION E WHERE EXISTS (SELECT 1 FROM content.TRACKVARIATION "
                  "C WHERE C.ID = E.ID)"),
            0);
  EXPECT_GT(count("SELECT COUNT(*) FROM MUBOTCHORD WHERE EV_CODE > 0"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM EFFECTBLOCK"), 0);
  // With event.dat attached the remake list reads its GENRE and REMAKEFILE.
  EXPECT_GT(
      count("SELECT COUNT(*) FROM REMAKEFILE R JOIN GENRE G ON R.GENRE_ID = G.GENRE_ID WHERE R.FLAG = 4"), 0);
  sqlite3_close(event);

  // The event's song plays the event's own variation.
  const auto eventSongs = Query("SELECT FILENAME, EVCODE FROM GFILELIST WHERE EVCODE <> 0");
  // Exactly one listed song belongs to an event.
  ASSERT_EQ(eventSongs.size(), 1u);
  // Song files are stored protected, and UnprotectSongText yields nothing when a file cannot be
  // read back.
  const auto text = song::UnprotectSongText(ReadFile(*dir_ / "a" / "rbw" / eventSongs[0][0]));
  ASSERT_TRUE(text);
  EXPECT_EQ(song::GetSongTextValue("GENERAL", "event_no", "", *text), eventSongs[0][1]);
  bool usesEventVariation = false;
  // Looks at up to ten TRACK sections. A trackvariationid six characters long counts as the
  // event's own variation, and missing sections read as "" and never match.
  for (int n = 1; n <= 10; ++n) {
    usesEventVariation |=
        song::GetSongTextValue("TRACK" + std::to_string(n), "trackvariationid", "", *text).size() == 6;
  }
  EXPECT_TRUE(usesEventVariation);
}

// Returns the whole file as bytes. For a missing file, nothing is copied and the result is empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on commas, so "4,,7" gives "4", "" and "7". A trailing comma adds no empty last item, and
// empty text gives no items.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// Every listed starting song is a protected file whose tracks pass the
// checks the song reader makes against the content database.
TEST_F(PackDatabase, StartingSongsAreRealArrangementsOfTheirGenre) {
  // Starting songs are the ones listed with EVCODE 0.
  const auto files = Query("SELECT GENRE_ID, FILENAME, TEMPOID FROM GFILELIST WHERE EVCODE = 0");
  ASSERT_GE(files.size(), 4u);
  // Every REMAKEFILE entry with FLAG 4 must name a file that GFILELIST lists.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM REMAKEFILE R WHERE FLAG = 4 AND NOT EXISTS (SELECT 1 FROM GFILELIST "
                  "G WHERE G.FILENAME = R.FILENAME)"),
            0);
  // Tracks 9, 11, 13 and 18 take their blocks from these tables; every other track uses
  // SONGPARAMS.
  const std::map<std::string, std::string> tables = {
      {"9", "SONGPARAMD"}, {"11", "SONGPARAMV"}, {"13", "SONGPARAMR"}, {"18", "SONGPARAMF"}};
  for (const auto& file : files) {
    const auto text = song::UnprotectSongText(ReadFile(*dir_ / "a" / "rbw" / file[1]));
    ASSERT_TRUE(text) << file[1];
    EXPECT_EQ(song::GetSongTextValue("GENERAL", "styleid", "", *text), file[0]);
    EXPECT_EQ(song::GetSongTextValue("GENERAL", "tempoid", "", *text), file[2]);
    int parts = 0;
    while (!song::GetSongTextValue("CODE", "codeid" + std::to_string(parts + 1), "", *text).empty()) ++parts;
    EXPECT_GE(parts, 8) << file[1];
    int tracks = 0;
    // Walks TRACK1, TRACK2 and so on until a section has no trackid.
    for (int n = 1;; ++n) {
      const std::string section = "TRACK" + std::to_string(n);
      const std::string track = song::GetSongTextValue(section, "trackid", "", *text);
      if (track.empty()) break;
      ++tracks;
      const std::string variation = song::GetSongTextValue(section, "trackvariationid", "", *text);
      const std::string tone = song::GetSongTextValue(section, "toneid", "", *text);
      // The variation must exist under this track; the later checks build on it.
      EXPECT_EQ(
          Count("SELECT COUNT(*) FROM TRACKVARIATION WHERE TRACK_ID = " + track + " AND ID = " + variation),
          1);
      // The tone must belong to this track and variation.
      EXPECT_EQ(Count("SELECT COUNT(*) FROM TONE WHERE TRACK_ID = " + track +
                      " AND PARENT_ID = " + variation + " AND ID = " + tone),
                1);
      const std::string table = tables.count(track) ? tables.at(track) : "SONGPARAMS";
      const auto ids = SplitComma(song::GetSongTextValue(section, "songids", "", *text));
      // There must be one songids entry for each part.
      EXPECT_EQ(static_cast<int>(ids.size()), parts) << file[1] << " track " << track;
      int on = 0;
      for (const auto& id : ids) {
        // An entry of "0", or an empty one, leaves the track silent in that part.
        if (id == "0" || id.empty()) continue;
        ++on;
        // The id must match a block under this tone, either as its own ID or as the REF_ID it
        // points at.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table + " WHERE TRACK_ID = " + track + " AND PARENT_ID = " +
                        tone + " AND CASE WHEN REF_ID = 0 THEN ID = " + id + " ELSE REF_ID = " + id + " END"),
                  1)
            << file[1] << " block " << id;
      }
      // Each track must play in at least one part.
      EXPECT_GT(on, 0) << file[1] << " track " << track;
    }
    // A song must have 5 to 10 tracks.
    EXPECT_GE(tracks, 5) << file[1];
    EXPECT_LE(tracks, 10) << file[1];
  }
}

// Counts lyrics for each language through their categories in the lyrics database.
TEST_F(PackDatabase, LyricsLibraryHasCategoriesInEveryLanguage) {
  sqlite3* lyrics = nullptr;
  ASSERT_EQ(sqlite3_open_v2((*dir_ / "a" / kLyricsFileName).c_str(), &lyrics, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(lyrics,
                               "SELECT C.language, COUNT(L.id) FROM lyric_categories C JOIN lyrics L ON "
                               "L.category_id = C.id GROUP BY C.language",
                               -1, &st, nullptr),
            SQLITE_OK);
  std::map<int, int> perLanguage;
  while (sqlite3_step(st) == SQLITE_ROW) perLanguage[sqlite3_column_int(st, 0)] = sqlite3_column_int(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(lyrics);
  // operator[] reads a missing language as 0, so a language with no lyrics fails here.
  EXPECT_GE(perLanguage[0], 3);
  EXPECT_GE(perLanguage[1], 8);
  EXPECT_GE(perLanguage[2], 3);
}

// Builds a second pack with the same options and compares key files byte for byte.
TEST_F(PackDatabase, SameOptionsGiveTheSamePack) {
  PackBuildOptions options = TestPackOptions();
  options.prerender = PrerenderMode::None;
  std::string error;
  ASSERT_TRUE(BuildContentPack(*dir_ / "b", options, nullptr, &error)) << error;
  for (const char* file : {"pattern.dat", "event.dat", "manifest.tsv", "rbw/rock_140_1.rbw"}) {
    const std::string a = ReadFile(*dir_ / "a" / file);
    // The non-empty check stops two missing files from counting as equal.
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_TRUE(a == ReadFile(*dir_ / "b" / file)) << file;
  }
}

}  // namespace
}  // namespace contentgen
