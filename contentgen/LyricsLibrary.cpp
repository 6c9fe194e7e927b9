/*
 * Holds the pack's lyric categories and lyric texts as static tables and writes them into a new
 * SQLite file through BuildDatabaseFile. The fill callback creates two tables, then inserts every
 * category and then every lyric, with one prepared statement per row. The first failure stops the
 * build and leaves the SQLite message in *error. The sortnum column comes from a single counter
 * that runs across both tables, so it follows table order.
 */
#include "contentgen/LyricsLibrary.h"

#include <sqlite3.h>

#include "contentgen/DatabaseFileBuilder.h"


namespace contentgen {

const std::vector<LyricCategoryEntry>& LyricCategories() {
  // Each entry carries an id, a language number and a name. Lyric entries refer to these ids
  // through categoryId, so the ids must stay unique and match.
  static const std::vector<LyricCategoryEntry> categories = {
      {1, 0, "사랑"},     {2, 0, "우정"},     {3, 0, "계절"},    {11, 1, "Love"},
      {12, 1, "Friends"}, {13, 1, "Seasons"}, {14, 1, "Dreams"}, {15, 1, "Party"},
      {21, 2, "恋"},      {22, 2, "友だち"},  {23, 2, "季節"},
  };
  return categories;
}

const std::vector<LyricEntry>& Lyrics() {
  // Ids become the lyrics table's primary key, so a repeated id makes its insert fail and ends the
  // build.
  static const std::vector<LyricEntry> lyrics = {
      {101, 1, "첫눈 오는 날",
       "첫눈이 내리면 너에게 갈게\n하얀 길 위에 발자국 남기며\n우리 처음 만난 그 골목에서\n따뜻한 손을 다시 "
       "잡을게"},
      {102, 1, "너의 노래",
       "라디오에서 흘러나온 멜로디\n너의 웃음처럼 반짝이던 밤\n볼륨을 높이고 눈을 감으면\n아직도 너는 내 "
       "옆에 있어"},
      {103, 2, "오랜 친구",
       "십 년이 지나도 변하지 않는\n장난스러운 너의 목소리\n힘든 날이면 전화를 걸어\n괜찮다고 말해 주는 "
       "사람"},
      {104, 3, "여름 바다",
       "파도 소리에 맞춰 걸어가\n모래 위에 이름을 쓰고\n해가 질 때까지 노래를 불러\n이 여름이 끝나지 않게"},
      {105, 3, "가을 편지",
       "노란 잎 사이로 바람이 불어\n부치지 못한 편지를 꺼내\n한 줄 한 줄 다시 읽으며\n그리운 얼굴을 떠올려 "
       "봐"},
      {111, 11, "Paper Planes",
       "I folded all my words into a paper plane\nand sent it through your window in the rain\nif it lands "
       "beside your coffee cup\nread it slow and then look up"},
      {112, 11, "Neon Heart",
       "City lights are spelling out your name\nevery signal turning green the same\nI keep driving till the "
       "morning comes\nwith a neon heart that hums"},
      {113, 11, "Slow Dance Kitchen",
       "Radio low and the dishes can wait\nyou take my hand, it is never too late\nsocks on the tiles and a "
       "half-burnt toast\nthis is the place that I love the most"},
      {121, 12, "Same Old Crew",
       "We carved our names on the schoolyard wall\nwe swore we'd never grow up at all\nnow we're older but "
       "when we meet\nwe're still those kids out on the street"},
      {122, 12, "Call Me Anytime",
       "When the night gets long and the road gets rough\nwhen you feel like you have had enough\nyou know "
       "my number, you know my door\nthat's what a friend is for"},
      {131, 13, "Summer Static",
       "Sunburnt shoulders and a borrowed guitar\nsinging off-key in the back of the car\nthe summer hums "
       "like a radio\nplaying songs we all know"},
      {132, 13, "First Frost",
       "The windows wear a silver lace\nI draw a smile on the frozen glass\nthe year is turning, slow and "
       "white\nand I am ready for the night"},
      {141, 14, "Blueprint",
       "I drew a city on a napkin at night\ntowers of maybe and bridges of light\none day I'll build it "
       "brick by brick\ntime moves slow but dreams move quick"},
      {142, 14, "Rooftop Stars",
       "Up on the rooftop counting the stars\nplanning a life that is going to be ours\nthe traffic below is "
       "a river of sound\ncarry me up, never back down"},
      {151, 15, "Turn It Up",
       "Lights go down and the bass comes in\nhands in the air, let the night begin\nturn it up, turn it up, "
       "don't stop\nwe're dancing all the way to the top"},
      {152, 15, "Weekend Mode",
       "Five days of work and the clock's on my back\nFriday arrives and I'm changing the track\nweekend "
       "mode, switch it on\nwe'll be dancing until dawn"},
      {201, 21, "夏の約束",
       "夕焼けの坂道 ふたりで歩いた\n花火の音に 言えなかった言葉\nまた来年も ここで会おうね\n小さな約束 "
       "胸にしまって"},
      {202, 21, "雨のち晴れ",
       "傘をたたんで 空を見上げたら\n雲のすきまに 光がこぼれた\n君の笑顔を 思い出すたびに\n心の中も "
       "晴れていく"},
      {211, 22, "放課後",
       "チャイムが鳴ったら 屋上に集合\nくだらない話で 笑い転げた\n大人になっても 忘れないよ\nあの日の空と "
       "君たちの声"},
      {221, 23, "桜の頃",
       "桜並木を 自転車で走る\n春風に乗って 新しい日々へ\n少し不安で 少しうれしい\n今日から始まる "
       "ストーリー"},
  };
  return lyrics;
}

bool WriteLyricsLibrary(const std::filesystem::path& file, std::string* error) {
  // The lambda captures error, so a failure inside the fill reports through the same pointer that
  // BuildDatabaseFile receives.
  return BuildDatabaseFile(file, [error](sqlite3* raw) {
    const char* schema =
        "CREATE TABLE lyric_categories (id INTEGER PRIMARY KEY, language INTEGER, name TEXT, sortnum "
        "INTEGER);"
        "CREATE TABLE lyrics (id INTEGER PRIMARY KEY, category_id INTEGER, title TEXT, body TEXT, sortnum "
        "INTEGER);";
    if (sqlite3_exec(raw, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      if (error) *error = std::string("SQLite: ") + sqlite3_errmsg(raw);
      return false;
    }
    // Prepares the statement, binds through the given callback, steps once and finalizes. It
    // returns true only when the step reports SQLITE_DONE. A prepare failure returns false before
    // any binding, and the caller then reads the message from the connection.
    auto run = [&](const char* sql, auto bind) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK) return false;
      bind(st);
      const bool ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_finalize(st);
      return ok;
    };
    // Shared by both loops and never reset: the 11 categories get 1 to 11, and the 20 lyrics
    // continue from 12 to 31.
    int sort = 0;
    for (const auto& c : LyricCategories()) {
      ++sort;
      if (!run("INSERT INTO lyric_categories VALUES (?, ?, ?, ?)", [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 1, c.id);
            sqlite3_bind_int(st, 2, c.language);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // string outliving the statement.
            sqlite3_bind_text(st, 3, c.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, sort);
          })) {
        if (error) *error = std::string("SQLite: ") + sqlite3_errmsg(raw);
        return false;
      }
    }
    for (const auto& l : Lyrics()) {
      ++sort;
      if (!run("INSERT INTO lyrics VALUES (?, ?, ?, ?, ?)", [&](sqlite3_stmt* st) {
            sqlite3_bind_int(st, 1, l.id);
            sqlite3_bind_int(st, 2, l.categoryId);
            sqlite3_bind_text(st, 3, l.title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, l.body.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 5, sort);
          })) {
        if (error) *error = std::string("SQLite: ") + sqlite3_errmsg(raw);
        return false;
      }
    }
    return true;
  }, error);
}

}  // namespace contentgen
