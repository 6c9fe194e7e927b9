// Undo and redo of song edits against a real core over the content fixture:
// every edit kind goes through the commands (or, for edits whose commands
// other families carry, through an edit scope of the same name), and the song
// text after undo must be the text before the edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "CommandTestRig.h"
#include "content/ContentFixture.h"
#include "engine/CStatic_Track.h"
#include "song/CData_Track.h"
#include "song/SongTextWriter.h"

namespace bridge_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A silent mono PCM16 WAV of `frames` frames.
void WriteWav(const std::filesystem::path& path, uint32_t frames) {
  // Writes a 44-byte PCM header and then the data, so the file is 44 + frames * 2 bytes long.
  std::ofstream out(path, std::ios::binary);
  // Each field is written as the value's bytes in memory order, which matches the little-endian
  // fields of RIFF on a little-endian host.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  // The RIFF size counts the 36 header bytes after this field plus the data, so 44100 frames give
  // 36 + 88200 = 88236.
  u32(36 + frames * 2);
  out << "WAVEfmt ";
  u32(16);
  // Format 1 (PCM), then one channel.
  u16(1);
  u16(1);
  u32(44100);
  // Byte rate is 44100 frames times 2 bytes a frame, then a block align of 2 and 16 bits a sample.
  u32(88200);
  u16(2);
  u16(16);
  out << "data";
  u32(frames * 2);
  // Zero bytes, so every sample is silence.
  out << std::string(frames * 2, '\0');
}

// Each test starts from a loaded four-part song with piano and bass, and start_ holds its text as
// the reference for every comparison.
class UndoCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& song = t_.core->Song();
    song.header.title = "Mine";
    song.header.userId = "tester";
    song.header.style.styleId = "3";
    song.header.style.tempoId = "2";
    song.header.style.keyId = "1";
    // Four parts: C, C, G, C.
    for (const char* code : {"1", "1", "5", "1"}) song.AppendPart(code, std::string("Part ") + code, "");
    t_.core->Timeline().UpdateTimeline();
    ASSERT_TRUE(t_.AddPianoAndBass());
    t_.core->Queries()->SetNow(content::testing::kFixtureNow);
    // Songs reach the user through a load; start from one.
    ASSERT_EQ(t_.core->LoadSongText(song::BuildSongText(song, {})), song::SongLoadStatus::Loaded);
    start_ = Text();
    // The setup's own pushes are dropped, so the tests see only what their requests cause.
    t_.rig.pusher.Clear();
  }

  std::string Text() { return t_.core->Edits().SongText(); }
  engine::SongUndo& Edits() { return t_.core->Edits(); }
  Rows UndoStates() { return t_.Pushed("Flash_SetUndoState"); }

  CommandTestRig t_;
  std::string start_;
};

// A reload of the start text must give it back unchanged, since an undo restores the song through
// a load.
TEST_F(UndoCommandsTest, TheSongTextSurvivesALoadUnchanged) {
  ASSERT_EQ(t_.core->LoadSongText(start_), song::SongLoadStatus::Loaded);
  EXPECT_EQ(Text(), start_);
}

// One edit of each kind, in a row: undo gives the text before it, redo the
// text after it, and the history's state goes to the views.
TEST_F(UndoCommandsTest, EveryEditKindIsUndoneAndRedoneToTheExactText) {
  // A case is sent as an invoke call unless direct is set; otherwise it runs on the core inside a
  // scope named by command and args.
  struct Case {
    std::string command;
    std::vector<std::string> args;
    // Edits whose commands other families carry: done on the core in a
    // scope of the command's name.
    std::function<void(engine::CEngineMain&)> direct;
  };
  const Case cases[] = {
      {"App_InsertPart", {"1", "5", "Bridge"}, {}},
      {"App_DeletePart", {"2"}, {}},
      {"App_CopyPastePart", {"2", "0"}, {}},
      {"App_MovePart", {"0", "2", "TRUE"}, {}},
      {"App_SetCodeVariation", {"1", "5"}, {}},
      {"App_SetPartName", {"0", "Intro"}, {}},
      {"App_SetBlockOffForPart", {"1", "OFF"}, {}},
      {"App_SetBlockVariation", {"1", "2", "20003"}, {}},
      {"App_ChangeTempo", {"4"}, {}},
      {"App_SetTitleText", {"New title"}, [](auto& core) { core.Song().header.title = "New title"; }},
      {"App_CopyPasteTrackVariation", {"1", "0"}, [](auto& core) { ASSERT_TRUE(core.Timeline().CopyTrack(1, 0)); }},
      {"App_MoveTrackVariation", {"0", "2"}, [](auto& core) { ASSERT_TRUE(core.Timeline().MoveTrack(0, 2)); }},
      {"App_SetTrackVariationVolume", {"1", "40"}, [](auto& core) { core.Song().tracks[1]->SetVolume(400); }},
      {"App_SetTrackVariationMute", {"0", "1"}, [](auto& core) { core.Song().tracks[0]->mute = true; }},
      {"App_DeleteTrackVariation", {"0"}, [](auto& core) { ASSERT_TRUE(core.Timeline().DeleteTrack(0)); }},
      {"App_InitAllBlock", {}, {}},
  };
  // Holds the text after each case, starting from start_, so the unwind at the end can check each
  // step.
  std::vector<std::string> texts{start_};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string before = Text();
    if (c.direct) {
      // The scope brackets the direct edit so the history records it as one step under the
      // command's name; it closes at the end of this block.
      engine::SongUndo::EditScope scope(Edits(), c.command, c.args);
      c.direct(*t_.core);
    } else {
      std::string xml = "<invoke name=\"" + c.command + "\"><arguments>";
      for (const std::string& arg : c.args) xml += "<string>" + arg + "</string>";
      t_.commands.OnFlashCall(xml + "</arguments></invoke>");
    }
    const std::string after = Text();
    ASSERT_NE(after, before) << "the edit changed nothing";
    ASSERT_FALSE(UndoStates().empty());
    // After a fresh edit the pushed state names the step to undo and its first argument (empty if
    // it has none), and leaves both redo fields empty.
    EXPECT_EQ(UndoStates().back(), (std::vector<std::string>{c.command, c.args.empty() ? "" : c.args[0], "", ""}));

    // Cleared so that the counts of Flash_Clear and Flash_DataLoadEnd below count only the undo's
    // pushes.
    t_.rig.pusher.Clear();
    EXPECT_EQ(t_.Request("App_Undo"), "<number>1</number>");
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(t_.Pushed("Flash_Clear").size(), 1u) << "the views are rebuilt by the load's pushes";
    EXPECT_EQ(t_.Pushed("Flash_DataLoadEnd").size(), 1u);
    // Once undone, the command moves to the third field, the redo side.
    EXPECT_EQ(UndoStates().back()[2], c.command) << "the step undone is the one to redo";

    EXPECT_EQ(t_.Request("App_Redo"), "<number>1</number>");
    EXPECT_EQ(Text(), after);
    texts.push_back(after);
  }
  // All the way back, step by step, then nothing more to undo.
  for (size_t i = texts.size() - 1; i > 0; --i) {
    ASSERT_EQ(t_.Request("App_Undo"), "<number>1</number>");
    EXPECT_EQ(Text(), texts[i - 1]) << "step " << i;
  }
  EXPECT_EQ(t_.Request("App_Undo"), "<number>0</number>");
  EXPECT_EQ(Text(), start_);
  EXPECT_FALSE(t_.core->Timeline().Modified()) << "back at the loaded text";
  // With nothing left to undo, the redo side names the first case, App_InsertPart with its first
  // argument "1".
  EXPECT_EQ(UndoStates().back(), (std::vector<std::string>{"", "", "App_InsertPart", "1"}));
}

TEST_F(UndoCommandsTest, QueriesAndRefusedEditsMakeNoStep) {
  t_.Request("App_GetBlockItemList", {"0", "0"});
  // Part 9 does not exist in a four-part song, and the presenter's no then refuses the delete;
  // none of the three requests records a step.
  t_.Request("App_SetBlockVariation", {"0", "9", "10001"});  // no such part
  t_.presenter.answer = settings::kResultNo;
  t_.Request("App_DeletePart", {"0"});  // the user said no
  EXPECT_FALSE(Edits().History().CanUndo());
  EXPECT_EQ(t_.Request("App_Undo"), "<number>0</number>");
  EXPECT_EQ(Text(), start_);
}

TEST_F(UndoCommandsTest, ALoadOrANewSongClearsTheHistory) {
  t_.Request("App_SetPartName", {"0", "Intro"});
  t_.Request("App_Undo");
  ASSERT_TRUE(Edits().History().CanRedo());
  // The load clears both directions of the history and pushes an all-empty state.
  ASSERT_EQ(t_.core->LoadSongText(start_), song::SongLoadStatus::Loaded);
  EXPECT_FALSE(Edits().History().CanUndo());
  EXPECT_FALSE(Edits().History().CanRedo());
  EXPECT_EQ(UndoStates().back(), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(UndoCommandsTest, PlaybackGoesOnFromWhereItWasAcrossAnUndo) {
  // Seeks to 2 seconds, so the undo during play must not pull the position below 2000 ms.
  t_.core->Transport().Seek(2.0);
  t_.Request("App_SetBlockVariation", {"1", "0", "20002"});
  t_.Request("App_MusicPlay");
  ASSERT_TRUE(t_.core->playing);
  ASSERT_EQ(t_.Request("App_Undo"), "<number>1</number>");
  EXPECT_TRUE(t_.core->playing);
  EXPECT_GE(t_.core->Sync().SongPosition(), 2000);
  t_.Request("App_MusicStop");
}

TEST_F(UndoCommandsTest, ADeletedTakeKeepsItsFileWhileAnUndoCanBringItBack) {
  const std::filesystem::path folder = t_.rig.store->RecordFolder();
  std::filesystem::create_directories(folder);
  const std::filesystem::path take = folder / "take-undo-1.wav";
  // 44100 frames is one second at 44100 Hz, matching time=1.000000 in the record section.
  WriteWav(take, 44100);
  // A record track section in CRLF lines is appended to the start text, and its filename points at
  // the take.
  const std::string withTake = start_ + "[RECORDTRACK1]\r\nvolume=1000\r\nmute=0\r\nsolo=0\r\nmono=1\r\n" +
                               "trackfxid=-1\r\ntrackname=Vocal\r\nfilename=" + take.string() +
                               "\r\ntime=1.000000\r\npos=0\r\n";
  ASSERT_EQ(t_.core->LoadSongText(withTake), song::SongLoadStatus::Loaded);
  const int record = t_.core->RecordTrackIndex();
  ASSERT_GE(record, 0);

  // The deletion runs inside a scope so it becomes one undoable step.
  auto deleteTake = [&] {
    engine::SongUndo::EditScope scope(Edits(), "App_DeleteRecordItem", {std::to_string(record)});
    ASSERT_TRUE(t_.core->Recorder().DeleteTake(record));
  };
  deleteTake();
  EXPECT_TRUE(std::filesystem::exists(take)) << "the deletion can be undone";
  ASSERT_TRUE(Edits().Undo());
  EXPECT_EQ(t_.core->Song().tracks[static_cast<size_t>(record)]->Items().size(), 1u);
  // The undo brought the take back into the song, and this new edit drops the redo of the
  // deletion, so the file stays.
  t_.Request("App_SetPartName", {"0", "Intro"});  // drops the redo of the deletion
  EXPECT_TRUE(std::filesystem::exists(take)) << "the song names the take again";

  deleteTake();
  ASSERT_TRUE(Edits().Undo());
  ASSERT_TRUE(Edits().Redo());
  EXPECT_TRUE(std::filesystem::exists(take));
  // The load clears the history, so nothing can restore the deleted take and its file goes.
  ASSERT_EQ(t_.core->LoadSongText(start_), song::SongLoadStatus::Loaded);
  EXPECT_FALSE(std::filesystem::exists(take)) << "no step can bring the take back";
}

// A random run of edits, undos and redos against a model of the history: a
// list of song texts and a cursor into it.
TEST_F(UndoCommandsTest, ARandomRunOfEditsUndosAndRedosFollowsTheModel) {
  // A fixed seed makes the run repeat identically.
  std::mt19937 random(28);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Block ids for track 0 and track 1, each list including "0".
  const std::vector<std::vector<std::string>> blocks = {{"10001", "10003", "0"}, {"20001", "20002", "20003", "0"}};
  std::vector<std::string> states{start_};
  size_t cursor = 0;
  // The model keeps at most maxSteps + 1 texts, one more than the number of undoable steps.
  const size_t maxSteps = 200;  // the history's own limit

  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int parts = static_cast<int>(t_.core->Song().parts.size());
    // Rolls 0 and 1 undo, roll 2 redoes, and rolls 3 to 9 each pick one kind of edit.
    const int roll = pick(10);
    if (roll < 2) {
      const bool done = t_.Request("App_Undo") == "<number>1</number>";
      // An undo must succeed exactly when the model has a text before the cursor.
      ASSERT_EQ(done, cursor > 0);
      if (done) --cursor;
    } else if (roll < 3) {
      const bool done = t_.Request("App_Redo") == "<number>1</number>";
      // A redo must succeed exactly when the model has a text after the cursor.
      ASSERT_EQ(done, cursor + 1 < states.size());
      if (done) ++cursor;
    } else {
      const std::string before = Text();
      switch (roll) {
        case 3: {
          const int track = pick(2);
          const auto& ids = blocks[static_cast<size_t>(track)];
          t_.Request("App_SetBlockVariation",
                     {std::to_string(track), std::to_string(pick(parts)), ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))]});
          break;
        }
        case 4: t_.Request("App_SetPartName", {std::to_string(pick(parts)), "N" + std::to_string(pick(4))}); break;
        case 5:
          // Inserts only below 8 parts, which bounds the song's size.
          if (parts < 8) t_.Request("App_InsertPart", {std::to_string(pick(parts)), pick(2) ? "1" : "5", "I"});
          break;
        case 6: t_.Request("App_DeletePart", {std::to_string(pick(parts))}); break;
        case 7: t_.Request("App_MovePart", {std::to_string(pick(parts)), std::to_string(pick(parts)), pick(2) ? "TRUE" : "FALSE"}); break;
        case 8: t_.Request("App_SetCodeVariation", {std::to_string(pick(parts)), pick(2) ? "1" : "5"}); break;
        default: t_.Request("App_SetBlockOffForPart", {std::to_string(pick(parts)), pick(2) ? "ON" : "OFF"}); break;
      }
      const std::string after = Text();
      // Only an edit that changed the text counts as a step: the redo tail past the cursor is cut
      // and the new text appended.
      if (after != before) {
        ASSERT_EQ(before, states[cursor]);
        states.resize(cursor + 1);
        states.push_back(after);
        ++cursor;
        // Past the limit the oldest text goes: with 201 texts and the cursor at 200, an edit makes
        // 202, the erase brings it back to 201 and the cursor back to 200.
        if (states.size() > maxSteps + 1) {
          states.erase(states.begin());
          --cursor;
        }
      }
    }
    // After every action the text and both history flags must agree with the model.
    ASSERT_EQ(Text(), states[cursor]);
    ASSERT_EQ(Edits().History().CanUndo(), cursor > 0);
    ASSERT_EQ(Edits().History().CanRedo(), cursor + 1 < states.size());
  }
}

}  // namespace
}  // namespace bridge_test
