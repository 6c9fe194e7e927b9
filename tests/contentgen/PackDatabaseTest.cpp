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

#include "content/ContentDb.h"
#include "content/ContentSchema.h"
#include "content/CppSQLite3DB.h"
#include "contentgen/PackBuilder.h"
#include "contentgen/PackManifest.h"
#include "contentgen/PackageNaming.h"

namespace contentgen {
namespace {

namespace fs = std::filesystem;

class PackDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("contentgen_test_" + std::to_string(getpid())));
    fs::remove_all(*dir_);
    PackBuildOptions options = TestPackOptions();
    options.prerender = PrerenderMode::None;
    std::string error;
    ASSERT_TRUE(BuildContentPack(*dir_ / "a", options, nullptr, &error)) << error;
    ASSERT_TRUE(BuildContentPack(*dir_ / "b", options, nullptr, &error)) << error;
    ASSERT_EQ(sqlite3_open_v2((*dir_ / "a" / "pattern.dat").c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  static void TearDownTestSuite() {
    sqlite3_close(db_);
    fs::remove_all(*dir_);
    delete dir_;
  }

  static std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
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
  static long long Count(const std::string& sql) { return std::stoll(Query(sql).at(0).at(0)); }

  static fs::path* dir_;
  static sqlite3* db_;
};

fs::path* PackDatabase::dir_ = nullptr;
sqlite3* PackDatabase::db_ = nullptr;

TEST_F(PackDatabase, EveryTableAndColumnIsPresentAndFilled) {
  for (const auto& table : content::ContentTables()) {
    std::string columns;
    for (const auto& c : table.columns) columns += (columns.empty() ? "" : ", ") + std::string(c.name);
    const std::string name(table.name);
    // Reading every schema column proves they exist.
    Query("SELECT " + columns + " FROM " + name + " LIMIT 1");
    const bool mayBeEmpty = name == "SONGPARAMV" || name == "SONGPARAMR" || name == "GFILELIST" || name == "REMAKEFILE";
    if (!mayBeEmpty) {
      EXPECT_GT(Count("SELECT COUNT(*) FROM " + name), 0) << name;
    }
  }
}

TEST_F(PackDatabase, TracksGenresAndChordsFollowTheirFixedIds) {
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACK WHERE ID IN (9, 10, 11, 12, 13, 14, 15, 17, 18)"), 9);
  EXPECT_EQ(Query("SELECT ENG FROM TRACK WHERE ID = 9")[0][0], "Drums");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GENRE WHERE GENRE_ID NOT IN (1,2,3,4,5,6,7,8,9,10,11,12,13,14,27)"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CHORD"), 36);
  for (int group = 1; group <= 3; ++group) {
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT CURRENTID) FROM MUBOTCHORD WHERE MATCHGROUP = " + std::to_string(group)), 36);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM MUBOT WHERE MATCH_VALUE NOT IN ('A', 'B', 'C')"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM MUBOT M LEFT JOIN TRACKVARIATION T ON T.ID = M.TRACKVARI_ID AND T.TRACK_ID = M.TRACK_ID WHERE T.ID IS NULL"), 0);
  // The special effect-instrument variations exist at the default tempo.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACKVARIATION WHERE TRACK_ID = 18 AND ID IN (1080, 1082) AND TEMPOID = 2"), 2);
  // Drum variations hang under drum sets of their tempo; themes link real variations.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACKVARIATION V LEFT JOIN TRACK_DRUM D ON D.ID = V.PARENT_ID AND D.TRACK_ID = 9 AND D.TEMPO_ID = V.TEMPOID WHERE V.TRACK_ID = 9 AND D.ID IS NULL"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM TRACK_DRUM WHERE TRACK_ID = 17"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM THEME_TRACKVARIATION_LINK L LEFT JOIN TRACKVARIATION V ON V.ID = L.REF_ID AND V.TRACK_ID = L.REF_TRACKID WHERE V.ID IS NULL"), 0);
  // Presets: master and track kinds, each with units.
  EXPECT_GT(Count("SELECT COUNT(*) FROM PRESET WHERE PRESET_TYPE = 'M'"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM PRESET WHERE PRESET_TYPE = 'T'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PRESET P WHERE NOT EXISTS (SELECT 1 FROM DSPPRESET D JOIN DSP ON DSP.DSPID = D.DSPID WHERE D.PRESETID = P.PRESETID)"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DSP WHERE DSPTYPE NOT BETWEEN 1 AND 12"), 0);
}

TEST_F(PackDatabase, TonesAreNumberedAndShareTimbresAcrossVariations) {
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TONE WHERE SORTNUM % 1000 < 1 OR SORTNUM % 1000 > 4"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT PARENT_ID, COUNT(*) N FROM TONE GROUP BY PARENT_ID HAVING N < 1 OR N > 4)"), 0);
  // The same timbre in two variations of one track carries one TONE_ID.
  EXPECT_GT(Count("SELECT COUNT(*) FROM (SELECT TRACK_ID, TONE_ID FROM TONE GROUP BY TRACK_ID, TONE_ID HAVING COUNT(DISTINCT PARENT_ID) > 1)"), 0);
  // Every visible variation offers tones, every tone blocks.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TRACKVARIATION V WHERE NOT EXISTS (SELECT 1 FROM TONE T WHERE T.PARENT_ID = V.ID AND T.TRACK_ID = V.TRACK_ID)"), 0);
}

TEST_F(PackDatabase, BlocksCoverEveryChordAndResolveToPackages) {
  // Chord families: every tone has blocks for all 36 chords; the others chord 0.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT PARENT_ID FROM SONGPARAMS GROUP BY PARENT_ID HAVING COUNT(DISTINCT CHORD_ID) <> 36)"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SONGPARAMD WHERE CHORD_ID <> 0"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SONGPARAMF WHERE CHORD_ID <> 0"), 0);
  // Several blocks per cell, and a pickup where one is musical.
  EXPECT_EQ(Count("SELECT MIN(N) FROM (SELECT COUNT(*) N FROM SONGPARAMD GROUP BY PARENT_ID, CHORD_ID)"), 6);
  EXPECT_GT(Count("SELECT COUNT(*) FROM SONGPARAMS WHERE PREPLAY = 1"), 0);
  // REF_IDs point at a block of the same table that has audio of its own.
  for (const char* table : {"SONGPARAMS", "SONGPARAMD", "SONGPARAMF"}) {
    const std::string t = table;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " B WHERE REF_ID <> 0 AND NOT EXISTS (SELECT 1 FROM " + t +
                    " R WHERE R.ID = B.REF_ID AND R.REF_ID = 0)"), 0) << t;
  }
  std::string error;
  const auto manifest = PackManifest::Load(*dir_ / "a" / kManifestFileName, &error);
  ASSERT_TRUE(manifest) << error;
  const std::map<std::string, std::string> letters = {
      {"SONGPARAMS", "S"}, {"SONGPARAMD", "D"}, {"SONGPARAMV", "V"}, {"SONGPARAMR", "R"}, {"SONGPARAMF", "F"}};
  size_t checked = 0;
  for (const auto& [table, letter] : letters) {
    for (const auto& row : Query("SELECT DISTINCT CASE WHEN REF_ID = 0 THEN ID ELSE REF_ID END FROM " + table)) {
      const auto recipe = manifest->Find("qlnnew/" + BlockPackagePath(std::stoll(row[0]), letter));
      ASSERT_TRUE(recipe) << table << " " << row[0];
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000u);
  for (const auto& row : Query("SELECT ID FROM EFFECTBLOCK")) {
    EXPECT_TRUE(manifest->Find("qlnnew/" + EffectPackagePath(std::stoll(row[0])))) << row[0];
  }
  EXPECT_TRUE(manifest->Find(StylePreviewPath("Rock")));
  EXPECT_TRUE(manifest->Find(TempoPreviewPath("Rock_140")));
}

TEST_F(PackDatabase, EventDatabasePassesTheKeyCheckAndReusesContentAudio) {
  CppSQLite3DB db;
  db.open((*dir_ / "a" / "pattern.dat").string().c_str());
  EXPECT_TRUE(content::AttachEventDatabase(db, (*dir_ / "a" / "event.dat").string()));
  CppSQLite3DB other;
  other.open((*dir_ / "a" / "pattern.dat").string().c_str());
  EXPECT_FALSE(content::AttachEventDatabase(other, (*dir_ / "a" / "event.dat").string(), "_ANOTHER_SUFFIX"));

  sqlite3* event = nullptr;
  ASSERT_EQ(sqlite3_open_v2((*dir_ / "a" / "event.dat").c_str(), &event, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::string attach = "ATTACH DATABASE '" + (*dir_ / "a" / "pattern.dat").string() + "' AS content";
  ASSERT_EQ(sqlite3_exec(event, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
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
  EXPECT_EQ(count("SELECT COUNT(*) FROM SONGPARAMS E WHERE NOT EXISTS (SELECT 1 FROM content.SONGPARAMS C WHERE C.ID = E.REF_ID AND C.REF_ID = 0)"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRACKVARIATION E WHERE EXISTS (SELECT 1 FROM content.TRACKVARIATION C WHERE C.ID = E.ID)"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM MUBOTCHORD WHERE EV_CODE > 0"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM EFFECTBLOCK"), 0);
  sqlite3_close(event);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PackDatabase, SameOptionsGiveTheSamePack) {
  for (const char* file : {"pattern.dat", "event.dat", "manifest.tsv"}) {
    const std::string a = ReadFile(*dir_ / "a" / file);
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_TRUE(a == ReadFile(*dir_ / "b" / file)) << file;
  }
}

}  // namespace
}  // namespace contentgen
