/*
 * Runs CheckViewGate against a table of request names for each of the three view kinds, and checks
 * IsAllowedWhileRecording. Message-box requests are refused in the main view. Window and language
 * requests match by prefix and run everywhere. A second list runs in song popups but is refused in
 * plain popups, and all other names are refused in both popups. Matching is case-sensitive, and a
 * name shorter than an entry never matches it.
 */
#include <gtest/gtest.h>

#include "bridge/RequestGate.h"

namespace bridge {
namespace {

// One row of the decision table: the name and its expected verdicts in the main view, a popup and
// a song popup.
struct GateCase {
  const char* name;
  GateVerdict main;
  GateVerdict popup;
  GateVerdict songPopup;
};

constexpr GateVerdict kRun = GateVerdict::kRun;
constexpr GateVerdict kNoMain = GateVerdict::kRefusedInMainView;
constexpr GateVerdict kNoPopup = GateVerdict::kRefusedInPopup;

TEST(RequestGate, DecisionTable) {
  const GateCase cases[] = {
      {"App_GetMessageBoxText", kNoMain, kRun, kRun},
      {"App_SetMessageBoxResult", kNoMain, kRun, kRun},
      {"App_GetMessageBox", kNoMain, kRun, kRun},
      {"App_WindowClose", kRun, kRun, kRun},  // prefix "App_Window"
      {"App_WindowMinimize", kRun, kRun, kRun},
      {"App_WindowMoveOn", kRun, kRun, kRun},
      {"App_GetLanguageList", kRun, kRun, kRun},  // prefix "App_GetLanguage"
      {"App_GetLanguageID", kRun, kRun, kRun},
      {"App_WriteLog", kRun, kRun, kRun},
      {"App_CheckLogin", kRun, kRun, kRun},
      {"App_LoadGenre", kRun, kNoPopup, kRun},
      {"App_SaveSlot", kRun, kNoPopup, kRun},
      {"App_PrePlayStop", kRun, kNoPopup, kRun},
      {"App_SetTitleText", kRun, kNoPopup, kRun},
      {"App_LoadGenreExtra", kRun, kNoPopup, kRun},  // list B is prefix-tested too
      {"App_MusicPlay", kRun, kNoPopup, kNoPopup},
      {"App_SetMasterVolume", kRun, kNoPopup, kNoPopup},
      {"App_Foo", kRun, kNoPopup, kNoPopup},
      {"app_windowclose", kRun, kNoPopup, kNoPopup},  // case matters
      {"App_Windo", kRun, kNoPopup, kNoPopup},        // shorter than every entry
      {"", kRun, kNoPopup, kNoPopup},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckViewGate(c.name, ViewKind::kMain), c.main);
    EXPECT_EQ(CheckViewGate(c.name, ViewKind::kPopup), c.popup);
    EXPECT_EQ(CheckViewGate(c.name, ViewKind::kSongPopup), c.songPopup);
  }
}

// Only exact names pass while recording: "App_MusicStopX" and "App_WriteLo" are refused, and so is
// "App_WindowClose" despite its window prefix.
TEST(RequestGate, DuringARecordingOnlyStopWindowMoveAndLogRun) {
  for (const char* name : {"App_MusicStop", "App_WindowMoveOn", "App_WriteLog"})
    EXPECT_TRUE(IsAllowedWhileRecording(name)) << name;
  for (const char* name : {"App_MusicPlay", "App_MusicStopX", "App_WindowClose", "App_WriteLo", ""})
    EXPECT_FALSE(IsAllowedWhileRecording(name)) << name;
}

}  // namespace
}  // namespace bridge
