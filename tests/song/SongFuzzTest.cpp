// Song texts and song files are outside input: random, truncated and mutated
// ones must be refused or read, never crash or hang.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "SongTestDoubles.h"
#include "song/SongProtection.h"
#include "song/SongTextWriter.h"

namespace {

// Builds the mutation seed: a song with an instrument track holding an empty middle item and a
// second variation, an effect track with one item, two-line lyrics and a record track.
std::string SeedText() {
  song::SongDocument doc;
  songtest::FillHeader(doc, 3);
  doc.header.eventNo = "4";
  auto& drum = songtest::AddInstrumentTrack(doc, "9", "31", "310", {"5", "", "7"});
  drum.variation2Id = "32";
  auto& effects = songtest::AddEffectTrack(doc, "Effects");
  songtest::AddEffectItem(effects, "88", 1500, 700);
  songtest::AddGasaTrack(doc, "Lyrics", "one\r\ntwo");
  songtest::AddRecordTrack(doc, "Vox", "take.wav", 3.5, 1000);
  return song::BuildSongText(doc, {});
}

// Pieces that steer mutations towards the reader's structure.
const char* const kTokens[] = {"\r\n",
                               "[",
                               "]",
                               "=",
                               ",",
                               "\\n",
                               "0.",
                               "[TRACK1]",
                               "[EFFECTTRACK]",
                               "[GASATRACK1]",
                               "[RECORDTRACK1]",
                               "[CODE]",
                               "\nsongids=",
                               "\npos1=",
                               "999999999999999999999",
                               "-1",
                               "1e308",
                               "\xff\xfe",
                               "\xed\xa0\x80",
                               "%"};

// Applies 1 to 8 random edits. A position may equal the length, so a cut or an insert can act at
// the very end, and a flip takes the position modulo the size to stay in range.
std::string Mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 5) {
      case 0:  // flip a byte
        if (!text.empty()) text[at % text.size()] = static_cast<char>(rng());
        break;
      case 1:  // cut
        text.resize(at);
        break;
      case 2:  // delete a run
        if (at < text.size()) text.erase(at, 1 + rng() % 40);
        break;
      case 3:  // insert a token
        text.insert(at, kTokens[rng() % std::size(kTokens)]);
        break;
      case 4:  // duplicate a run
        if (at < text.size()) text.insert(rng() % (text.size() + 1), text.substr(at, 1 + rng() % 80));
        break;
    }
  }
  return text;
}

TEST(SongReaderRobustness, RandomMutatedAndTruncatedInputIsRefusedOrRead) {
  const std::string seed = SeedText();
  const std::string blob = song::ProtectSongText(seed);
  // A fixed seed makes every run try the same inputs, so a failure can be replayed.
  std::mt19937 rng(20261212);
  // Stops at 3000 rounds or after five seconds, whichever comes first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int loaded = 0, refused = 0, rounds = 0;
  for (; rounds < 3000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    std::string input;
    // Rounds cycle through mutated plain text, mutated protected data, a prefix of the seed and up
    // to 599 random bytes.
    switch (rounds % 4) {
      case 0:
        input = Mutate(seed, rng);
        break;
      case 1:
        input = Mutate(blob, rng);
        break;
      case 2:
        input = seed.substr(0, rng() % (seed.size() + 1));
        break;
      case 3: {
        input.resize(rng() % 600);
        for (char& c : input) c = static_cast<char>(rng());
        break;
      }
    }
    songtest::LoaderRig rig;
    song::SongDocument doc;
    const song::SongLoadStatus status = rig.Load(doc, input);
    (status == song::SongLoadStatus::Loaded ? loaded : refused)++;
    if (status == song::SongLoadStatus::Loaded) {
      // Whatever was read can be written again and read back unchanged.
      doc.header.userId = "u";  // the reader keeps the logged-in user
      const std::string again = song::BuildSongText(doc, {});
      songtest::LoaderRig rig2;
      song::SongDocument reread;
      reread.header.userId = "u";
      ASSERT_EQ(rig2.Load(reread, again), song::SongLoadStatus::Loaded) << again;
      ASSERT_EQ(song::BuildSongText(reread, {}), again);
    }
    // Any change to protected data is refused.
    const std::string mutatedBlob = Mutate(blob, rng);
    // Edits can cancel out, e.g. a flip that writes the same byte, so an unchanged blob is
    // skipped.
    if (mutatedBlob != blob) {
      ASSERT_FALSE(song::UnprotectSongText(mutatedBlob));
    }
  }
  // At least 200 rounds must fit before the deadline, and both outcomes must occur, so the inputs
  // are neither all refused nor all read.
  EXPECT_GT(rounds, 200);
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
