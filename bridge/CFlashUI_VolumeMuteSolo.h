// Adds the commands of master and track volume, mute and solo.
#pragma once

#include "bridge/CFlashUI_Track.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_VolumeMuteSolo : public CFlashUI_Track {
 public:
  CFlashUI_VolumeMuteSolo();

  // This family's commands, then CFlashUI_Track's.
  bool Dispatch(const CFlashRequest& request) override;

  // None of these replies. Values go to the mixer unchanged; it clamps them
  // (volumes to 0..1000) and pushes what the movie shows.
  void App_SetMasterVolume(const CFlashRequest& request);
  void App_SetTrackVariationVolume(const CFlashRequest& request);
  // Solo and mute are on exactly for the argument 1.
  void App_SetTrackVariationSolo(const CFlashRequest& request);
  void App_SetTrackVariationMute(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
