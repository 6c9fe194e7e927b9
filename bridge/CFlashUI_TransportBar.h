// Adds the commands of the transport bar: play, pause, stop, previous, record, repeat and the song popups.
#pragma once

#include "bridge/CFlashUI_Login.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_TransportBar : public CFlashUI_Login {
 public:
  CFlashUI_TransportBar();

  // This family's commands, then CFlashUI_Login's.
  bool Dispatch(const CFlashRequest& request) override;

  // None of these replies; the core pushes what changes (the position, and
  // Flash_MusicStop / Flash_MusicPlay when a play ends).
  void App_MusicPlay(const CFlashRequest& request);
  void App_MusicPause(const CFlashRequest& request);
  void App_MusicStop(const CFlashRequest& request);
  // Back to the song start; a running play goes on from there.
  void App_MusicPrev(const CFlashRequest& request);
  // Starts a take on the record track (the recorder asks its questions),
  // or ends the running one: recording stops with the song.
  void App_MusicRecord(const CFlashRequest& request);
  // Repeat is on exactly for the argument 1; the core pushes Flash_MusicRepeat.
  void App_MusicRepeat(const CFlashRequest& request);
  // The song popups: 1 new song, 2 load, 3 save.
  void App_PopupNew(const CFlashRequest& request);
  void App_PopupLoad(const CFlashRequest& request);
  void App_PopupSave(const CFlashRequest& request);

  // Opens song popup `type` (1 new, 2 load, 3 save), or closes the open one
  // (4). Refusals are shown to the user: no login (1004), unsaved changes
  // the user keeps (the question's cancel), an untitled save outside the
  // "QLN" edition (1020), a session the service no longer accepts.
  void SongPopup(int type);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
