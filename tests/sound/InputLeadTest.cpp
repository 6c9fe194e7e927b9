// The lead of a recording on a kept input stream: the first one's stamps are
// the reference, later ones follow by counted blocks and frames, and a broken
// count goes back to the stamps.
#include <gtest/gtest.h>

#include "sound/InputLead.h"

namespace {

constexpr double kRate = 44100;
constexpr unsigned kBlock = 441;

sound::InputLead::Recording At(std::uint64_t block, std::int64_t frame, std::optional<double> stamps,
                               std::uint64_t underruns = 0, std::uint64_t overruns = 0) {
  return {block, kBlock, frame, stamps, underruns, overruns};
}

TEST(InputLeadTest, LaterRecordingsFollowTheFirstByCountingAndABrokenCountGoesBackToTheStamps) {
  struct Case {
    const char* what;
    sound::InputLead::Recording later;
    std::optional<double> lead;
    std::uint64_t realignments;
  };
  // The first recording: block 12 marked, stream frame 0, stamps say 110 ms
  // (the truth being 120 ms: the stamps of this stream lie 10 ms off).
  const sound::InputLead::Recording first = At(12, 0, 0.110);
  // 250 blocks (2.5 s) later a recording starts 2.4 s into the stream: by
  // the count its lead is 100 ms more than the first's, whatever the stamps
  // of the moment say within their wander.
  const Case cases[] = {
      {"counted, stamps agree", At(262, 105840, 0.212), 0.210, 0},
      {"counted, stamps wander 10 ms", At(262, 105840, 0.220), 0.210, 0},
      {"counted, no stamps yet", At(262, 105840, std::nullopt), 0.210, 0},
      {"clocks parted: the stamps again", At(262, 105840, 0.240), 0.240, 1},
      {"an output block dropped", At(262, 105840, 0.215, 1), 0.215, 1},
      {"input dropped", At(262, 105840, 0.215, 0, 2), 0.215, 1},
      {"dropped and no stamps", At(262, 105840, std::nullopt, 1), std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sound::InputLead lead(kRate);
    ASSERT_EQ(lead.Of(first), 0.110);
    const std::optional<double> got = lead.Of(c.later);
    ASSERT_EQ(got.has_value(), c.lead.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.lead, 1e-9);
    }
    EXPECT_EQ(lead.Realignments(), c.realignments);
  }
}

TEST(InputLeadTest, ANewReferenceHoldsForTheRecordingsAfterIt) {
  sound::InputLead lead(kRate);
  EXPECT_FALSE(lead.Of(At(12, 0, std::nullopt))) << "neither stamps nor a reference";
  ASSERT_EQ(lead.Of(At(12, 0, 0.110)), 0.110);
  // A dropped block: the stamps of this recording are the reference now.
  ASSERT_EQ(lead.Of(At(100, 44100, 0.150, 1)), 0.150);
  // And the next one counts from it, not from the first.
  const std::optional<double> next = lead.Of(At(200, 88200, 0.155, 1));
  ASSERT_TRUE(next);
  EXPECT_NEAR(*next, 0.150 + (100 * 441.0 - 44100) / kRate, 1e-9);
  // A new stream forgets the count.
  lead.Forget();
  EXPECT_FALSE(lead.Of(At(300, 10, std::nullopt, 1)));
  EXPECT_EQ(lead.Realignments(), 1u);
}

}  // namespace
