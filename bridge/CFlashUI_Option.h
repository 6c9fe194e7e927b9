// Adds the commands of options: fades, snaps, language, folders, preview volume, shortcuts, master effects,
// recording offset.
#pragma once

#include <string>

#include "bridge/CFlashUI_Block.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Option : public CFlashUI_Block {
 public:
  CFlashUI_Option();

  // This family's commands, then CFlashUI_Block's.
  bool Dispatch(const CFlashRequest& request) override;

  // Fades: only the song's fade-out (in bars) is offered. The fade-in and
  // effect-fade commands and the list commands are not: they log one line,
  // change nothing and, where the movie waits for a value, answer 0.
  void App_GetFadeOutID(const CFlashRequest& request);
  void App_SetFadeOut(const CFlashRequest& request);
  void App_GetEffectTrackSnap(const CFlashRequest& request);
  void App_SetEffectTrackSnap(const CFlashRequest& request);
  void App_GetLanguageID(const CFlashRequest& request);
  void App_GetProgramID(const CFlashRequest& request);
  // Replies 1 and switches every text of the program to the language; the
  // language in use gets no reply and changes nothing.
  void App_SetLanguage(const CFlashRequest& request);
  void App_GetDefaultFolder(const CFlashRequest& request);
  // The desktop's folder picker; a folder the program may write in is stored
  // for the next start ("10000"); any other is refused with a message and
  // the stored folder stays.
  void App_ChangeDefaultFolder(const CFlashRequest& request);
  void App_GetPrePlayVolume(const CFlashRequest& request);
  // The movie's scale is 0..100: stored x 10, held within 0..1000.
  void App_SetPrePlayVolume(const CFlashRequest& request);
  void App_GetShortcutList(const CFlashRequest& request);
  void App_SetFlashUsingVariable(const CFlashRequest& request);
  void App_GetFlashUsingVariable(const CFlashRequest& request);
  void App_GetMainMasterVolume(const CFlashRequest& request);
  void App_SetMainMasterVolume(const CFlashRequest& request);
  void App_GetMainDSP(const CFlashRequest& request);
  // Table: one row per master effect preset, its id and its name.
  void App_GetMainDSPList(const CFlashRequest& request);
  void App_SetMainDSP(const CFlashRequest& request);
  void App_GetRecordingOffset(const CFlashRequest& request);
  void App_SetRecordingOffset(const CFlashRequest& request);
  void App_MeasureRecordingDelay(const CFlashRequest& request);

  // The short-cut list file as the movie gets it: UTF-16LE after its byte
  // order mark becomes UTF-8; UTF-8 (with or without its mark) stays as it
  // is; a file of 2 bytes or fewer is empty.
  static std::string ShortcutListText(const std::string& fileBytes);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

 private:
  enum class NotOfferedReply { kNone, kZero };
  void AddNotOffered(const char* name, NotOfferedReply reply);
};
