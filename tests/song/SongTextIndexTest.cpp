#include <gtest/gtest.h>

#include <random>

#include "SongTestDoubles.h"
#include "song/SongTextIndex.h"
#include "song/SongTextValue.h"

namespace {

// Texts made of the pieces that matter to the look-up rules, in random order.
std::string RandomText(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "\r\n", "\n",    "\r", "[",  "]", "=",     "[A]", "[B]", "[A1]", "[a]",   "\nk=",        "\nk1=",
      "\nK=", "\nkk=", "k",  "=v", "x", "\r\n[", "[A",  "\n=", "[]",   "[[A]]", "\r\nk=1\r\n", "\nk=\r\n"};
  std::string text;
  const int pieces = static_cast<int>(rng() % 40);
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(SongTextIndex, AnswersExactlyLikeTheDirectLookup) {
  const char* const sections[] = {"A", "a", "B", "A1", "C", "", "[A]", "A]"};
  const char* const keys[] = {"k", "K", "k1", "kk", "", "x", "k=", "v"};
  std::mt19937 rng(77);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomText(rng);
    song::SongTextIndex index(text);
    for (const char* section : sections) {
      for (const char* key : keys) {
        ASSERT_EQ(index.Value(section, key, "<default>"),
                  song::GetSongTextValue(section, key, "<default>", text))
            << "section " << section << " key " << key << " text " << testing::PrintToString(text);
      }
    }
  }
}

TEST(SongTextIndex, ALargeSongLoadsInOnePass) {
  // 20000 effect items: looking each key up by scanning the text took
  // minutes; the index reads it at once.
  std::string text =
      "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\n[EFFECTTRACK0]\r\nvolume=900\r\n";
  for (int j = 1; j <= 20000; ++j)
    text += "id" + std::to_string(j) + "=5\r\npos" + std::to_string(j) + "=" + std::to_string(j) + ".5\r\n";
  songtest::LoaderRig rig;
  song::SongDocument doc;
  ASSERT_EQ(rig.Load(doc, text), song::SongLoadStatus::Loaded);
  ASSERT_EQ(doc.tracks.size(), 1u);
  ASSERT_EQ(doc.tracks[0]->Items().size(), 20000u);
  EXPECT_EQ(doc.tracks[0]->Items().back()->position, 20000500);
}

TEST(SongTextIndex, TextsThatReadOneLongLineOverAndOverStopAtTheBound) {
  // 20000 section headers on one line share one body with a 100 KB value.
  std::string text = "[GENERAL]\r\nfile_version=970\r\nuserid=u\r\nstyleid=1\r\n";
  for (int n = 1; n <= 20000; ++n) text += "[TRACK" + std::to_string(n) + "]";
  text += "\r\ntrackid=" + std::string(100000, '7') + "\r\ntrackvariationid=1\r\ntoneid=2\r\n";
  songtest::LoaderRig rig;
  song::SongDocument doc;
  ASSERT_EQ(rig.Load(doc, text), song::SongLoadStatus::Loaded);
  // Some tracks are read before the bound; far fewer than 20000.
  EXPECT_GT(doc.tracks.size(), 0u);
  EXPECT_LT(doc.tracks.size(), 100u);
}

}  // namespace
