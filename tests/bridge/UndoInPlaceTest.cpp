// Undo and redo put a song back in place: blocks an edit did not touch keep
// their items (and so their resolution and loaded sounds), the views hear
// exactly what a reload of the same text would tell them, and a text the
// in-place path cannot express is read in as a whole.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "CommandTestRig.h"
#include "content/ContentFixture.h"
#include "engine/CStatic_Track.h"
#include "engine/SongRestore.h"
#include "song/CData_GasaTrack.h"
#include "song/CData_Track.h"
#include "song/SongTextWriter.h"

namespace bridge_test {
namespace {

using Cell = std::pair<size_t, size_t>;  // track, part

class UndoInPlaceTest : public ::testing::Test {
 protected:
  // Four parts (C, C, G, C); piano and bass; with `extras` an effect track
  // with one item, a record track and a lyrics track. Nobody logged in, so
  // the song has no owner.
  void Build(bool extras) {
    auto& song = t_.core->Song();
    song.header.title = "Mine";
    song.header.style.styleId = "3";
    song.header.style.tempoId = "2";
    song.header.style.keyId = "1";
    for (const char* code : {"1", "1", "5", "1"}) song.AppendPart(code, std::string("Part ") + code, "");
    t_.core->Timeline().UpdateTimeline();
    ASSERT_TRUE(t_.AddPianoAndBass());
    if (extras) {
      for (const char* id : {"10", "14", "15"}) {
        engine::TrackRequest plan;
        plan.trackId = id;
        ASSERT_GE(t_.core->Timeline().AddTrack(plan), 0);
      }
      ASSERT_EQ(t_.core->Timeline().AddEffectItem(2, "1_11_111", 500), 0);
    }
    t_.core->Queries()->SetNow(content::testing::kFixtureNow);
    ASSERT_EQ(t_.core->LoadSongText(song::BuildSongText(song, {})), song::SongLoadStatus::Loaded);
    t_.rig.pusher.Clear();
  }

  std::string Text() { return t_.core->Edits().SongText(); }

  void Command(const std::string& command, const std::vector<std::string>& args) {
    std::string xml = "<invoke name=\"" + command + "\"><arguments>";
    for (const std::string& arg : args) xml += "<string>" + arg + "</string>";
    t_.commands.OnFlashCall(xml + "</arguments></invoke>");
  }

  std::map<Cell, const CData_Song*> Items() {
    std::map<Cell, const CData_Song*> items;
    const auto& tracks = t_.core->Song().tracks;
    for (size_t track = 0; track < tracks.size(); ++track)
      for (size_t part = 0; part < tracks[track]->Items().size(); ++part)
        items[{track, part}] = tracks[track]->Items()[part].get();
    return items;
  }

  // The pushes from Flash_Clear to Flash_DataLoadEnd, as texts.
  std::vector<std::string> LoadPushes() {
    std::vector<std::string> texts;
    bool inside = false;
    for (const auto& push : t_.rig.pusher.pushes) {
      if (push.function == "Flash_Clear") inside = true;
      if (!inside) continue;
      std::string text = push.function;
      for (const auto& argument : push.arguments)
        text += "|" + (std::holds_alternative<int>(argument) ? std::to_string(std::get<int>(argument))
                                                              : std::get<std::string>(argument));
      texts.push_back(std::move(text));
      if (push.function == "Flash_DataLoadEnd") break;
    }
    return texts;
  }

  CommandTestRig t_;
};

// The cells an edit renews are the only ones an undo builds again.
TEST_F(UndoInPlaceTest, AnUndoKeepsEveryBlockTheEditDidNotTouch) {
  Build(false);
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::set<Cell> renewed;  // cells of the song before the edit
  };
  const Case cases[] = {
      {"App_SetBlockVariation", {"1", "1", "20003"}, {{1, 1}}},
      {"App_DeletePart", {"1"}, {{0, 1}, {1, 1}}},
      {"App_InsertPart", {"1", "5", "Bridge"}, {}},
      {"App_MovePart", {"0", "2", "TRUE"}, {}},
      {"App_CopyPastePart", {"2", "0"}, {}},
      {"App_SetPartName", {"3", "Outro"}, {}},
      {"App_SetCodeVariation", {"1", "5"}, {{0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string before = Text();
    const auto items = Items();
    Command(c.command, c.args);
    ASSERT_NE(Text(), before);
    ASSERT_TRUE(t_.core->Edits().Undo());
    ASSERT_EQ(Text(), before);
    const auto after = Items();
    ASSERT_EQ(after.size(), items.size());
    for (const auto& [cell, item] : items) {
      SCOPED_TRACE("track " + std::to_string(cell.first) + " part " + std::to_string(cell.second));
      if (c.renewed.count(cell) != 0)
        EXPECT_NE(after.at(cell), item) << "the edit replaced this block";
      else
        EXPECT_EQ(after.at(cell), item) << "an untouched block was built again";
    }
  }
}

// Whatever the step, the views hear the pushes, in the same order, that
// reading the restored text in as a whole from the same song would make.
TEST_F(UndoInPlaceTest, TheViewsHearWhatAWholeLoadWouldTellThem) {
  Build(true);  // piano 0, bass 1, effect 2, record 3, lyrics 4
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::function<void(engine::CEngineMain&)> direct;  // an edit made on the core in a scope
  };
  const Case cases[] = {
      {"App_SetBlockVariation", {"1", "1", "20003"}, {}},
      {"App_DeletePart", {"1"}, {}},
      {"App_InsertEffectItem", {"2", "1_11_112", "1500"}, {}},
      {"App_MoveEffectItem", {"2", "1000", "2", "0"}, {}},
      {"App_DeleteEffectItem", {"2", "0"}, {}},
      {"App_SetGasaForTrack", {"4", "Song", "Line one\r\nLine two"}, {}},
      {"App_ChangeTempo", {"4"}, {}},
      {"App_SetTrackVariationMute", {"1", "1"}, [](auto& core) { core.Song().tracks[1]->mute = true; }},
      {"App_SetTrackVariationVolume", {"2", "30"}, [](auto& core) { core.Song().tracks[2]->SetVolume(300); }},
      {"App_SetTitleText", {"Other"}, [](auto& core) { core.Song().header.title = "Other"; }},
      {"App_SetMasterVolume", {"50"}, [](auto& core) { core.Song().header.SetMasterVolume(500); }},
      {"App_MoveTrackVariation", {"0", "1"}, [](auto& core) { ASSERT_TRUE(core.Timeline().MoveTrack(0, 1)); }},
      {"App_DeleteTrackVariation", {"3"}, [](auto& core) { ASSERT_TRUE(core.Timeline().DeleteTrack(3)); }},
      {"App_DeleteTrackVariation", {"0"}, [](auto& core) { ASSERT_TRUE(core.Timeline().DeleteTrack(0)); }},
  };
  auto capture = [&](const std::function<void()>& step) {
    t_.rig.pusher.Clear();
    step();
    return LoadPushes();
  };
  auto load = [&](const std::string& text) {
    ASSERT_EQ(t_.core->LoadSongText(text), song::SongLoadStatus::Loaded);
  };
  engine::SongUndo& edits = t_.core->Edits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + (c.args.empty() ? "" : " " + c.args[0]));
    auto edit = [&] {
      if (c.direct) {
        engine::SongUndo::EditScope scope(edits, c.command, c.args);
        c.direct(*t_.core);
      } else {
        Command(c.command, c.args);
      }
    };
    const std::string before = Text();
    edit();
    const std::string after = Text();
    ASSERT_NE(after, before) << "the edit changed nothing";

    const CData_Track* lyrics = t_.core->Song().tracks.back().get();
    const auto undone = capture([&] { ASSERT_TRUE(edits.Undo()); });
    ASSERT_EQ(Text(), before);
    EXPECT_EQ(t_.core->Song().tracks.back().get(), lyrics) << "put back in place, not read in whole";
    ASSERT_TRUE(edits.Redo());
    EXPECT_EQ(undone, capture([&] { load(before); }));
    ASSERT_FALSE(undone.empty());
    EXPECT_EQ(undone.back(), "Flash_DataLoadEnd");

    // The load forgot the history: the edit again, then its redo.
    edit();
    ASSERT_EQ(Text(), after);
    ASSERT_TRUE(edits.Undo());
    const auto redone = capture([&] { ASSERT_TRUE(edits.Redo()); });
    ASSERT_EQ(Text(), after);
    ASSERT_TRUE(edits.Undo());
    EXPECT_EQ(redone, capture([&] { load(after); }));
  }
}

// Another style is beyond the in-place path: the text is refused untouched
// and the undo reads it in as a whole, to the same text.
TEST_F(UndoInPlaceTest, ATextThePlaceCannotTakeIsReadInWhole) {
  Build(false);
  const std::string before = Text();
  std::string otherStyle = before;
  const size_t at = otherStyle.find("styleid=3");
  ASSERT_NE(at, std::string::npos);
  otherStyle.replace(at, 9, "styleid=4");
  const auto items = Items();
  EXPECT_FALSE(engine::SongRestore(*t_.core).Apply(before, otherStyle));
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Items(), items);

  {
    engine::SongUndo::EditScope scope(t_.core->Edits(), "App_SetGenre", {"4"});
    t_.core->Song().header.style.styleId = "4";
  }
  t_.rig.pusher.Clear();
  ASSERT_TRUE(t_.core->Edits().Undo());
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(t_.Pushed("Flash_Clear").size(), 1u);
  EXPECT_NE(Items().at({0, 0}), items.at({0, 0})) << "read in as a whole";
}

}  // namespace
}  // namespace bridge_test
