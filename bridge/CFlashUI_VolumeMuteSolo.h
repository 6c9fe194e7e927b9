// Adds the commands of master and track volume, mute and solo.
#pragma once

#include "bridge/CFlashUI_Track.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_VolumeMuteSolo : public CFlashUI_Track {
 public:
  CFlashUI_VolumeMuteSolo();

  // This family's commands, then CFlashUI_Track's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
