/*
 * Decides, by view kind, whether a command name may run, using prefix matches against fixed lists.
 * A separate check names the three commands allowed while recording. The main view is tested only
 * against the message-box list. Song popups are tested against list B and then list A, and other
 * popups against list A alone.
 */
#include "bridge/RequestGate.h"

#include <cstddef>

namespace bridge {
namespace {

// This is the main view's refusal list; any name that begins with either entry is refused there.
constexpr std::string_view kMessageBoxCommands[] = {"App_GetMessageBox", "App_SetMessageBox"};

// List A: what every popup view may call.
constexpr std::string_view kPopupCommands[] = {
    "App_GetMessageBox", "App_SetMessageBox", "App_Window", "App_WriteLog", "App_GetLanguageText",
    "App_GetProgramID", "App_UploadStatusPopup", "App_GoRiffParty", "App_SendToPopup", "App_GoToPage",
    "App_GoMySong", "App_GoInfoPage", "App_TutorialLink", "App_GetEventInfo", "App_GetEventMode",
    "App_CheckLogin",
    // Always admitted besides list A.
    "App_WindowMoveOn", "App_GetLanguage"};

// List B: what the song popups (new, load, save) may call in addition.
constexpr std::string_view kSongPopupCommands[] = {"App_WriteLog",           "App_LoadFreeStyle",
                                                   "App_GetGenreList",       "App_GetAutoComposeList",
                                                   "App_GetOldMusicList",    "App_GetSampleMusicList",
                                                   "App_GetTempoList",       "App_GetEventSampleMusicList",
                                                   "App_ChangeTempo",        "App_LoadGenre",
                                                   "App_LoadAutoCompose",    "App_LoadOldMusic",
                                                   "App_LoadSampleMusic",    "App_LoadEventMusic",
                                                   "App_LoadEventRbw",       "App_LoadTempo",
                                                   "App_PreplayGenre",       "App_PreplayAutoCompose",
                                                   "App_PreplayOldMusic",    "App_PreplaySampleMusic",
                                                   "App_PreplayEventMusic",  "App_PreplayTempo",
                                                   "App_PrePlayStop",        "App_GetPrivateSlotInfo",
                                                   "App_SaveSlot",           "App_LoadSlot",
                                                   "App_SaveLocal",          "App_LoadLocal",
                                                   "App_IsLocalSave",        "App_IsLocalLoad",
                                                   "App_GetServerUserQuota", "App_GetLoadedSlotIndex",
                                                   "App_GetLanguageID",      "App_GetProgramID",
                                                   "App_GetLanguageText",    "App_UploadStatusPopup",
                                                   "App_GoRiffParty",        "App_GoEventPage",
                                                   "App_DataLoadEnd",        "App_SendToPopup",
                                                   "App_GoToPage",           "App_GoMySong",
                                                   "App_GoInfoPage",         "App_TutorialLink",
                                                   "App_SlotDelete",         "App_GetTitle",
                                                   "App_SetTitleText",       "App_GetEventInfo",
                                                   "App_GetEventMode",       "App_CheckLogin"};

// Because matching is by prefix, an entry admits every name that begins with it. For example,
// "App_GetLanguage" in list A also admits App_GetLanguageID, so plain popups may call it even
// though only list B names it. Entries that repeat across lists, such as App_WriteLog, change
// nothing.
template <size_t N>
bool StartsWithAny(std::string_view name, const std::string_view (&prefixes)[N]) {
  // Order within a list does not matter; the first match returns true.
  for (std::string_view prefix : prefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

}  // namespace

GateVerdict CheckViewGate(std::string_view name, ViewKind kind) {
  // In the main view, App_SetMessageBoxResult starts with App_SetMessageBox and is refused. Any
  // name that starts with neither entry runs, including names found in no list.
  if (kind == ViewKind::kMain)
    return StartsWithAny(name, kMessageBoxCommands) ? GateVerdict::kRefusedInMainView : GateVerdict::kRun;
  // A song popup that fails list B still falls through to list A. So it may also run App_Window,
  // App_WindowMoveOn and the message-box commands, which list B lacks.
  if (kind == ViewKind::kSongPopup && StartsWithAny(name, kSongPopupCommands)) return GateVerdict::kRun;
  // Both kPopup and a song popup that missed list B end here. For example, App_SaveSlot runs in a
  // song popup through list B but is refused in a message-dialog popup.
  return StartsWithAny(name, kPopupCommands) ? GateVerdict::kRun : GateVerdict::kRefusedInPopup;
}

bool IsAllowedWhileRecording(std::string_view name) {
  // These are exact comparisons, unlike the gate's prefixes, so App_WindowMoveOnce or
  // App_WriteLogFile would not pass.
  return name == "App_MusicStop" || name == "App_WindowMoveOn" || name == "App_WriteLog";
}

}  // namespace bridge
