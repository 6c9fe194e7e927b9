// The undo history on its own: merging of continuous steps, its limits and
// the files it keeps for steps that may bring them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "engine/EditHistory.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Merge = EditHistory::Merge;
// Fixed start of the history's clock. Each step's time is kT0 plus an offset, so the merge window
// is measured exactly and never against the wall clock.
const EditHistory::Clock::time_point kT0{};

TEST(EditHistoryTest, ContinuousStepsOfOneSubjectWithinTheWindowAreOneStep) {
  // Each case records the same first continuous step on track 1's volume at kT0, then a second
  // step that differs in name, key, merge kind or gap; steps is the count expected. The 1500ms and
  // 1501ms cases pin the window: a gap of exactly 1500ms still merges.
  struct Case {
    const char* what;
    EditStepName second;
    std::string secondKey;
    Merge merge;
    std::chrono::milliseconds gap;
    size_t steps;
  };
  const EditStepName volume{"App_SetTrackVariationVolume", "1"};
  const Case cases[] = {
      {"same slider, soon", volume, "1", Merge::kContinuous, 300ms, 1},
      {"same slider, at the window's end", volume, "1", Merge::kContinuous, 1500ms, 1},
      {"same slider, later", volume, "1", Merge::kContinuous, 1501ms, 2},
      {"another track's slider", {"App_SetTrackVariationVolume", "2"}, "2", Merge::kContinuous, 300ms, 2},
      {"another command", {"App_SetMasterVolume", "1"}, "1", Merge::kContinuous, 300ms, 2},
      {"a separate command", volume, "1", Merge::kSeparate, 300ms, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditHistory history;
    // The texts chain a, b, c, so whether the two steps merged or not, undoing them all must end
    // at a.
    history.Record(volume, "1", Merge::kContinuous, "a", "b", kT0);
    history.Record(c.second, c.secondKey, c.merge, "b", "c", kT0 + c.gap);
    EXPECT_EQ(history.StepCount(), c.steps);
    // Either way the undo goes back through every text.
    std::string last;
    while (auto text = history.Undo()) last = *text;
    EXPECT_EQ(last, "a");
  }
}

TEST(EditHistoryTest, AMergedDragKeepsExtendingAndASliderBackAtItsStartLeavesNoStep) {
  EditHistory history;
  const EditStepName drag{"App_MoveEffectItem", "0"};
  history.Record(drag, "0|3", Merge::kContinuous, "a", "b", kT0);
  history.Record(drag, "0|3", Merge::kContinuous, "b", "c", kT0 + 1s);
  // This move is 2s after the first but 1s after the second, so the window runs from the last
  // merged move, not from the step's start.
  history.Record(drag, "0|3", Merge::kContinuous, "c", "d", kT0 + 2s);  // within the window of the last move
  ASSERT_EQ(history.StepCount(), 1u);
  // A merged step undoes to the text before its first move and redoes to the text after its last.
  EXPECT_EQ(*history.Undo(), "a");
  EXPECT_EQ(*history.Redo(), "d");
  // A step undone and redone is closed: the next move is a step of its own.
  history.Record(drag, "0|3", Merge::kContinuous, "d", "e", kT0 + 2s);
  EXPECT_EQ(history.StepCount(), 2u);

  EditHistory slider;
  const EditStepName volume{"App_SetTrackVariationVolume", "1"};
  slider.Record(volume, "1", Merge::kContinuous, "a", "b", kT0);
  // Back at a, the merged step's texts before and after are equal, so it is dropped rather than
  // kept as an empty step.
  slider.Record(volume, "1", Merge::kContinuous, "b", "a", kT0 + 100ms);
  EXPECT_FALSE(slider.CanUndo());
}

TEST(EditHistoryTest, AnEditAfterUndoDropsTheRedoAndUnchangedTextsRecordNothing) {
  EditHistory history;
  history.Record({"App_SetPartName", "0"}, "", Merge::kSeparate, "a", "b", kT0);
  history.Record({"App_SetPartName", "1"}, "", Merge::kSeparate, "b", "c", kT0);
  // c to c changes nothing, so no third step is recorded.
  history.Record({"App_SetPartName", "1"}, "", Merge::kSeparate, "c", "c", kT0);
  EXPECT_EQ(history.StepCount(), 2u);
  EXPECT_EQ(*history.Undo(), "b");
  ASSERT_NE(history.RedoName(), nullptr);
  EXPECT_EQ(history.RedoName()->subject, "1");
  // Recording from b after the undo discards the undone step on subject 1.
  history.Record({"App_DeletePart", "2"}, "", Merge::kSeparate, "b", "x", kT0);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.UndoName()->command, "App_DeletePart");
  EXPECT_EQ(*history.Undo(), "b");
  EXPECT_EQ(*history.Undo(), "a");
  EXPECT_EQ(history.Undo(), nullptr);
}

TEST(EditHistoryTest, TheOldestStepsGoPastTheStepAndByteLimits) {
  EditHistory::Limits limits;
  limits.maxSteps = 3;
  EditHistory history(limits);
  // Six steps, 0 to 1 through 5 to 6; with maxSteps 3 only 3 to 4, 4 to 5 and 5 to 6 stay, so undo
  // stops at 3.
  for (int i = 0; i < 6; ++i)
    history.Record({"App_SetPartName", std::to_string(i)}, "", Merge::kSeparate, std::to_string(i),
                   std::to_string(i + 1), kT0);
  EXPECT_EQ(history.StepCount(), 3u);
  // The three kept steps hold the one-byte texts 3, 4, 5 and 6: 4 bytes, not 6, since each middle
  // text counts once.
  EXPECT_EQ(history.HeldBytes(), 4u) << "neighbouring steps share their text";
  EXPECT_EQ(*history.Undo(), "5");
  EXPECT_EQ(*history.Undo(), "4");
  EXPECT_EQ(*history.Undo(), "3");
  EXPECT_FALSE(history.CanUndo());

  limits.maxSteps = 100;
  limits.maxBytes = 2500;
  EditHistory big(limits);
  // Steps a to b, b to c and so on, each text 1000 bytes. Two neighbouring steps hold three texts,
  // 3000 bytes over the 2500 limit, while the last step alone, f to g, holds 2000, so only it
  // remains.
  for (char c : std::string("abcdef"))
    big.Record({"App_InitAllBlock", ""}, "", Merge::kSeparate, std::string(1000, c), std::string(1000, static_cast<char>(c + 1)), kT0);
  EXPECT_EQ(big.StepCount(), 1u);
  EXPECT_EQ(*big.Undo(), std::string(1000, 'f'));
}

TEST(EditHistoryTest, AFileIsRemovedOnlyOnceNoKeptTextNamesIt) {
  testing_support::TempDir dir;
  const std::string take = dir.File("take-7.wav");
  std::ofstream(take) << "RIFF";
  const std::string named = "filename=" + take;

  EditHistory history;
  // The text before the deletion names the take through filename=, and the text after, none, does
  // not.
  history.Record({"App_DeleteRecordItem", "3"}, "", Merge::kSeparate, named, "none", kT0);
  // The take is handed to the history instead of being deleted at once.
  history.DeferRemoval(take);
  // Given the song's current text none, the take stays because a kept step's text still names it.
  history.RemoveUnnamedFiles("none");
  EXPECT_TRUE(std::filesystem::exists(take)) << "the step's text before names it";
  history.Undo();
  // This step, recorded after the undo, drops the deletion's redo; its own texts and the song
  // still name the take.
  history.Record({"App_SetPartName", "0"}, "", Merge::kSeparate, named, named + "x", kT0);
  EXPECT_TRUE(std::filesystem::exists(take)) << "the redo of the deletion went, but the song names it";
  // With every step gone and the song at none, no text names the take, so it is deleted and the
  // deferred list empties.
  history.Clear("none");
  EXPECT_FALSE(std::filesystem::exists(take));
  EXPECT_TRUE(history.DeferredFiles().empty());

  std::ofstream(take) << "RIFF";
  EditHistory::Limits limits;
  limits.maxSteps = 1;
  // With room for one step, the next record pushes the deletion's step out. The remaining step's
  // texts, none and other, do not name the take, so it is deleted at that record. short_ carries
  // an underscore because short is a keyword.
  EditHistory short_(limits);
  short_.Record({"App_DeleteRecordItem", "3"}, "", Merge::kSeparate, named, "none", kT0);
  short_.DeferRemoval(take);
  short_.Record({"App_SetPartName", "0"}, "", Merge::kSeparate, "none", "other", kT0);
  EXPECT_FALSE(std::filesystem::exists(take)) << "the deletion's step fell off the end";
}

}  // namespace
}  // namespace engine
