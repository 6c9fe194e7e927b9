// Adds the commands of block cells: variation, item lists, previews and reset.
#pragma once

#include "bridge/CFlashUI_VolumeMuteSolo.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Block : public CFlashUI_VolumeMuteSolo {
 public:
  CFlashUI_Block();

  // This family's commands, then CFlashUI_VolumeMuteSolo's.
  bool Dispatch(const CFlashRequest& request) override;

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
