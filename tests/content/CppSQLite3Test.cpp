/*
 * Exercises the SQLite wrapper and the content query helpers against a fixture folder that holds a
 * pattern database and, when written, an event database. The tests cover several areas: exception
 * messages built from result codes, read-only opening and the busy timeout, row stepping and
 * field-index checks, and the prepared-statement cache under nested queries. They also cover
 * catalog id parsing, language column choice, the list-text format with its 99-unit cut, event
 * database attachment gated by a key, and the process-wide connection. Tests that need a database
 * build their own fixture and connection, so they share no state.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "content/ContentDb.h"
#include "content/ContentFixture.h"
#include "content/ContentQuery.h"
#include "content/CppSQLite3DB.h"

namespace content {
namespace {

using testing::ContentFixture;

// The table mixes named codes, the wrapper's own 1000, and codes with no name (26, -1, 102).
// Unnamed codes must fall back to UNKNOWN_ERROR but keep their number in brackets. For example,
// code 14 with "detail" must read "SQLITE_CANTOPEN[14]: detail".
TEST(CppSQLite3Exception, MessageNamesTheCode) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{0, "SQLITE_OK"},     {1, "SQLITE_ERROR"},   {14, "SQLITE_CANTOPEN"}, {25, "SQLITE_RANGE"},
               {100, "SQLITE_ROW"},  {101, "SQLITE_DONE"},  {1000, "CPPSQLITE_ERROR"}, {26, "UNKNOWN_ERROR"},
               {-1, "UNKNOWN_ERROR"}, {102, "UNKNOWN_ERROR"}};
  for (const auto& c : cases) {
    const CppSQLite3Exception error(c.code, "detail");
    EXPECT_EQ(error.errorCode(), c.code);
    EXPECT_EQ(std::string(error.errorMessage()), std::string(c.name) + "[" + std::to_string(c.code) + "]: detail");
  }
}

// Runs the action and returns the code of the CppSQLite3Exception it throws, copying the message
// when asked. It returns -1 when nothing is thrown, which no expected code here equals, so a
// missing throw fails the comparison; other exception types propagate and fail the test.
int ErrorCodeOf(const std::function<void()>& action, std::string* message = nullptr) {
  try {
    action();
  } catch (const CppSQLite3Exception& error) {
    if (message) *message = error.errorMessage();
    return error.errorCode();
  }
  return -1;
}

TEST(CppSQLite3DB, OpensReadOnlyAndRefusesMissingFiles) {
  ContentFixture fixture;
  CppSQLite3DB db;
  // 14 is SQLITE_CANTOPEN: opening must not create the file, which the next check confirms on
  // disk.
  EXPECT_EQ(ErrorCodeOf([&] { db.open(fixture.folder() + "/missing.dat"); }), 14);
  EXPECT_FALSE(std::ifstream(fixture.folder() + "/missing.dat").is_open()) << "no empty file may appear";
  // The connection never opened, so the wrapper itself refuses with CPPSQLITE_ERROR before SQLite
  // is involved.
  EXPECT_EQ(ErrorCodeOf([&] { db.execQuery("SELECT 1"); }), CPPSQLITE_ERROR);

  db.open(fixture.patternPath());
  // The 60000 ms busy timeout is in place right after open, with no separate call.
  EXPECT_EQ(db.busyTimeout(), 60000);
  // The pattern file exists and is valid, so this failure shows the connection was opened without
  // write access.
  EXPECT_EQ(ErrorCodeOf([&] { db.execDML("DELETE FROM TRACK"); }), 8);  // SQLITE_READONLY
  std::string message;
  // A misspelt keyword gives SQLITE_ERROR, and the message carries both the wrapper's
  // name-and-code prefix and SQLite's own text.
  EXPECT_EQ(ErrorCodeOf([&] { db.execQuery("SELEC ID FROM TRACK"); }, &message), 1);
  EXPECT_NE(message.find("SQLITE_ERROR[1]: "), std::string::npos);
  EXPECT_NE(message.find("syntax error"), std::string::npos);
}

TEST(CppSQLite3Query, StepsRowsAndChecksFieldsAndStatement) {
  ContentFixture fixture;
  CppSQLite3DB db;
  db.open(fixture.patternPath());
  // The third column is a literal NULL so that the null paths of fieldValue and getIntField can be
  // checked on a real row.
  CppSQLite3Query query = db.execQuery("SELECT ID, CHORD1, NULL FROM CHORD WHERE ID IN (1, 2) ORDER BY ID");
  ASSERT_EQ(query.numFields(), 3);
  ASSERT_FALSE(query.eof());
  EXPECT_STREQ(query.fieldValue(0), "1");
  EXPECT_EQ(query.getIntField(0), 1);
  // NULL comes back as nullptr rather than an empty string, and getIntField then returns the
  // default it was given.
  EXPECT_EQ(query.fieldValue(2), nullptr);
  EXPECT_EQ(query.getIntField(2, -7), -7);
  std::string message;
  // Index 3 equals numFields, one past the end; it and -1 are both refused with the wrapper's code
  // rather than SQLite's.
  EXPECT_EQ(ErrorCodeOf([&] { query.fieldValue(3); }, &message), CPPSQLITE_ERROR);
  EXPECT_EQ(message, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(ErrorCodeOf([&] { query.fieldValue(-1); }), CPPSQLITE_ERROR);
  query.nextRow();
  EXPECT_STREQ(query.fieldValue(0), "2");
  query.nextRow();
  EXPECT_TRUE(query.eof());
  // After finalize the statement is gone, so even eof throws; a default-constructed query has
  // never had one and throws the same way.
  query.finalize();
  EXPECT_EQ(ErrorCodeOf([&] { query.eof(); }, &message), CPPSQLITE_ERROR);
  EXPECT_EQ(message, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  CppSQLite3Query empty;
  EXPECT_EQ(ErrorCodeOf([&] { empty.numFields(); }), CPPSQLITE_ERROR);
}

TEST(CppSQLite3DB, CachedStatementsArePreparedOnceAndSurviveNesting) {
  ContentFixture fixture;
  CppSQLite3DB db;
  db.open(fixture.patternPath());
  const std::string sql = "SELECT ENG FROM TRACK WHERE ID = :id";
  // The same text run twice with different bound values must reuse one prepared statement, hence a
  // count of 1.
  EXPECT_EQ(RunFirstValueQuery(db, sql, {{":id", 1LL}}), "Piano");
  EXPECT_EQ(RunFirstValueQuery(db, sql, {{":id", 2LL}}), "Bass");
  EXPECT_EQ(db.preparedStatementCount(), 1u);

  // A query of the same text while the cached one is still stepping.
  std::lock_guard guard(db.lock());
  // The outer query keeps its statement stepping for the whole loop while inner queries run,
  // including one with its very own text.
  CppSQLite3Query outer = db.execQuery("SELECT ID FROM TRACK WHERE ID < :id ORDER BY ID", {{":id", 10LL}});
  std::vector<std::string> names;
  while (!outer.eof()) {
    names.push_back(RunFirstValueQuery(db, sql, {{":id", outer.getInt64Field(0)}}));
    // This inner query has the same text as the outer one; it must return its own first row
    // without moving the outer cursor, so names still collect all three tracks.
    EXPECT_EQ(RunFirstValueQuery(db, "SELECT ID FROM TRACK WHERE ID < :id ORDER BY ID", {{":id", 2LL}}), "1");
    outer.nextRow();
  }
  // The outer statement is finalized before the guard above releases the lock.
  outer.finalize();
  EXPECT_EQ(names, (std::vector<std::string>{"Piano", "Bass", "Drum"}));
  // A text that looks like SQL is just a value once bound.
  EXPECT_EQ(RunFirstValueQuery(db, "SELECT ENG FROM TRACK WHERE ENG = :name", {{":name", std::string("x' OR 1=1 --")}}),
            "");
}

// Only an optional sign followed by digits parses. Spaces, trailing SQL, hex, decimals and a
// 20-digit value beyond the 64-bit range all yield an empty optional.
TEST(CatalogIds, OnlySignAndDigitsAreIds) {
  EXPECT_EQ(ParseCatalogId("0"), 0);
  EXPECT_EQ(ParseCatalogId("1234"), 1234);
  EXPECT_EQ(ParseCatalogId("-5"), -5);
  EXPECT_EQ(ParseCatalogId("+7"), 7);
  for (const char* bad : {"", "-", "1 ", " 1", "1;DROP TABLE TRACK", "0x10", "1.5", "99999999999999999999"}) {
    EXPECT_FALSE(ParseCatalogId(bad).has_value()) << bad;
  }
}

// Selectors 0, 1 and 2 map to KOR, ENG and JPN; any other value, negatives included, falls back to
// ENG.
TEST(Language, SelectorNamesTheColumn) {
  EXPECT_STREQ(LanguageColumn(0), "KOR");
  EXPECT_STREQ(LanguageColumn(1), "ENG");
  EXPECT_STREQ(LanguageColumn(2), "JPN");
  EXPECT_STREQ(LanguageColumn(3), "ENG");
  EXPECT_STREQ(LanguageColumn(-1), "ENG");
}

TEST(ListText, ColumnsAndRowsAreTerminatedAndCutTo99Units) {
  ContentFixture fixture;
  CppSQLite3DB db;
  db.open(fixture.patternPath());
  // Each column ends with \a and each row with \x0E, so "1\aC\aC\a\x0E" is one row of three
  // columns.
  EXPECT_EQ(RunListQuery(db, "SELECT ID, CHORD1, CHORD2 FROM CHORD WHERE ID <= 2 ORDER BY ID", {}),
            "1\aC\aC\a\x0E" "2\aDm\aDm7\a\x0E");
  // Genre 20 has a Korean name of 150 characters: 99 UTF-16 units survive.
  const std::string list = RunListQuery(db, "SELECT KOR FROM GENRE WHERE GENRE_ID = 20", {});
  std::string expected;
  // "가" is one UTF-16 unit and three UTF-8 bytes, so the expected cut is 99 units, 297 bytes.
  for (int i = 0; i < 99; ++i) expected += "가";
  EXPECT_EQ(list, expected + "\a\x0E");
  // Row queries cut the same way.
  const auto cut = RunRowsQuery(db, "SELECT KOR FROM GENRE WHERE GENRE_ID = 20", {});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], (ListRow{expected}));
  // An empty column between two terminators stays as "", giving a, "", b; \x07 is the same byte as
  // \a.
  const auto rows = ParseListText("a\a\ab\a\x0E" "c\x07\x0E");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ListRow{"a", "", "b"}));
  EXPECT_EQ(rows[1], (ListRow{"c"}));
}

TEST(ListText, RandomRowsRoundTripAndRandomBytesNeverBreakTheParser) {
  // A fixed seed keeps every run identical.
  std::mt19937 random(20260301);
  // The NUL is appended separately because constructing from a C string stops at the first NUL.
  const std::string alphabet = std::string("ab 9|,가\x07\x0E") + '\0';
  for (int round = 0; round < 300; ++round) {
    std::vector<ListRow> rows(random() % 5);
    ListTextBuilder builder;
    for (ListRow& row : rows) {
      row.resize(1 + random() % 4);
      for (std::string& value : row) {
        // Values are lowercase letters only, possibly empty, so they never contain a terminator
        // and must round-trip exactly.
        for (int i = random() % 6; i > 0; --i) value += static_cast<char>('a' + random() % 26);
        builder.AddColumn(value);
      }
      builder.EndRow();
    }
    // Zero rows yields empty text, which must parse back to no rows.
    EXPECT_EQ(ParseListText(builder.Text()), rows);

    // Server replies (the event song list) arrive in this form too.
    std::string noise;
    for (int i = random() % 40; i > 0; --i) noise += alphabet[random() % alphabet.size()];
    // Random bytes may still form rows, but no parsed value may keep a terminator byte.
    for (const ListRow& row : ParseListText(noise)) {
      for (const std::string& value : row) {
        EXPECT_EQ(value.find_first_of("\x07\x0E"), std::string::npos);
      }
    }
  }
}

TEST(EventDb, KeyIsMd5OfVersionAndSuffix) {
  EXPECT_EQ(ExpectedEventKey(), "8b5f7e27eae82817f71a134e345c9d48");
  // A different suffix must give a different key.
  EXPECT_EQ(ExpectedEventKey("other"), "51af399ce94e4d66ba3ed365a96b0426");
}

// Four cases, each on a fresh connection: a missing event file, a file that is not a database, a
// valid file with its key split over two rows, and a file whose key has one extra character.
TEST(EventDb, AttachesOnlyWithTheExpectedKey) {
  ContentFixture fixture;
  const std::string key = ExpectedEventKey();
  const std::string eventOnly = "SELECT ENG FROM eventDB.TRACKVARIATION WHERE ID = 5101";
  {
    CppSQLite3DB db;
    db.open(fixture.patternPath());
    EXPECT_FALSE(AttachEventDatabase(db, fixture.eventPath())) << "missing file";
    EXPECT_FALSE(db.isEventAttached());
  }
  {
    std::ofstream(fixture.eventPath()) << "not a database";
    CppSQLite3DB db;
    db.open(fixture.patternPath());
    EXPECT_FALSE(AttachEventDatabase(db, fixture.eventPath())) << "garbage file";
  }
  {
    // The key is stored as its first 10 characters and the rest in two rows, which attaching must
    // join.
    fixture.WriteEventDb({key.substr(0, 10), key.substr(10)});
    CppSQLite3DB db;
    db.open(fixture.patternPath());
    // A wrong suffix changes the expected key, so attaching fails. eventDB stays unknown, and the
    // event-only query is then an SQL error (1).
    EXPECT_FALSE(AttachEventDatabase(db, fixture.eventPath(), "another suffix"));
    EXPECT_EQ(ErrorCodeOf([&] { db.execQuery(eventOnly); }), 1);
    EXPECT_TRUE(AttachEventDatabase(db, fixture.eventPath())) << "key split over two rows";
    EXPECT_TRUE(db.isEventAttached());
    EXPECT_EQ(RunFirstValueQuery(db, eventOnly, {}), "Event Piano");
    // The attached event database is as read-only as the main one.
    EXPECT_EQ(ErrorCodeOf([&] { db.execDML("DELETE FROM eventDB.TRACKVARIATION"); }), 8);
  }
  {
    // The stored key with one extra character must be refused: matching is exact, not a prefix
    // test.
    fixture.WriteEventDb({key + "0"});
    CppSQLite3DB db;
    db.open(fixture.patternPath());
    EXPECT_FALSE(AttachEventDatabase(db, fixture.eventPath()));
  }
}

// The one process-wide connection; the only test that touches it.
TEST(ContentDb, ProcessWideConnectionOpensPatternDatOfTheContentFolderOnce) {
  // Content code is linked into this test program, so its module folder is
  // the program's folder.
  EXPECT_EQ(ContentFolder(), std::string(RIFFBOX_BINARY_DIR) + "/bin");
  static ContentFixture fixture;  // outlives the connection
  fixture.WriteEventDb({ExpectedEventKey()});
  // The folder is set before the first GetContentDb call, which opens the connection; the second
  // call must hand back the same object.
  SetContentFolder(fixture.folder());
  CppSQLite3DB& db = GetContentDb();
  EXPECT_EQ(&db, &GetContentDb());
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(db.busyTimeout(), 60000);
  EXPECT_EQ(RunFirstValueQuery(db, "SELECT ENG FROM TRACK WHERE ID = 9", {}), "Drum");
  // AttachEventDb works on the process-wide connection with the key written above, and a repeat
  // call still reports success.
  EXPECT_TRUE(AttachEventDb());
  EXPECT_TRUE(AttachEventDb()) << "attaching again is harmless";
  EXPECT_EQ(RunFirstValueQuery(db, "SELECT ENG FROM eventDB.TRACKVARIATION WHERE ID = 5101", {}), "Event Piano");
}

}  // namespace
}  // namespace content
