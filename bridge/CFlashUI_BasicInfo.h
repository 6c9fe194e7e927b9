// Adds the commands of song information: title, position, genre, spectrum, event mode and login state.
#pragma once

#include <string>

#include "bridge/CFlashUI_UserLoadSave.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_BasicInfo : public CFlashUI_UserLoadSave {
 public:
  CFlashUI_BasicInfo();

  // This family's commands, then CFlashUI_UserLoadSave's.
  bool Dispatch(const CFlashRequest& request) override;

  // The core pushes Flash_SetTitleText with the new title.
  void App_SetTitleText(const CFlashRequest& request);
  // Part index and milliseconds into that part; the position is held within
  // the song (0 .. its last millisecond), and the core reports where it landed.
  void App_SetCurrentPos(const CFlashRequest& request);
  // Table: one row per genre of the song's tempo, its name and its id.
  void App_GetChangeGenreList(const CFlashRequest& request);
  // A genre of the list: the song takes its id and name, the header shows
  // it, and the user is told that the tracks' instruments follow the genre.
  // An id not in the list changes nothing.
  void App_SetGenre(const CFlashRequest& request);
  // For 64 slots: two lines of 64 tab-separated values, the summed magnitude
  // of both channels x 100 and a 0..100 level over the top 60 dB. Any other
  // slot count gets no reply.
  void App_GetSpectrumData(const CFlashRequest& request);
  // The title; then Flash_MenuSettingSave when the login's menu setting is
  // neither "0" nor empty.
  void App_GetTitle(const CFlashRequest& request);
  void App_GetEventInfo(const CFlashRequest& request);
  // "2" for an event song, else "0".
  void App_GetEventMode(const CFlashRequest& request);
  // "1" when a user is logged in, else "0".
  void App_CheckLogin(const CFlashRequest& request);

  // Two lines of tab-separated numbers from one 64-bin spectrum per channel.
  static std::string SpectrumText(const float* left, const float* right, int slots);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
